# A person at GNOME's compositor (mutter) for the checks: keys through mutter's
# RemoteDesktop service, and the windows of kombinace read over AT-SPI.
#   mutter_session.py keys WORD...   each WORD a chord (alt+d, ctrl+a), Return, Escape, or text to type
#   mutter_session.py windows        a line for each window of kombinace: its name, role, whether it is
#                                    active, and the texts of its labels
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

SERVICE = "org.gnome.Mutter.RemoteDesktop"
SESSION = SERVICE + ".Session"
KEYSYMS = {"alt": 0xFFE9, "ctrl": 0xFFE3, "shift": 0xFFE1, "Return": 0xFF0D, "Escape": 0xFF1B, "Tab": 0xFF09}


def keys(words):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(path, interface, method, args=None, reply=None):
        return bus.call_sync(SERVICE, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                             Gio.DBusCallFlags.NONE, 5000, None)

    session = call("/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession", reply="(o)").unpack()[0]
    call(session, SESSION, "Start")

    def press(symbol, down):
        call(session, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (symbol, down)))

    # The session's keyboard comes with its first key, which is lost: a Shift goes first.
    press(KEYSYMS["shift"], True)
    press(KEYSYMS["shift"], False)
    time.sleep(0.2)

    def symbol(name):
        return KEYSYMS.get(name, ord(name) if len(name) == 1 else None)

    for word in words:
        if word in KEYSYMS:
            press(KEYSYMS[word], True)
            press(KEYSYMS[word], False)
        elif "+" in word and len(word) > 1:
            *modifiers, key = word.split("+")
            for modifier in modifiers:
                press(KEYSYMS[modifier], True)
            press(symbol(key), True)
            press(symbol(key), False)
            for modifier in reversed(modifiers):
                press(KEYSYMS[modifier], False)
        else:
            for character in word:
                press(ord(character), True)
                press(ord(character), False)
                time.sleep(0.04)
        time.sleep(0.2)
    call(session, SESSION, "Stop")


def labels(node):
    for k in range(node.get_child_count()):
        child = node.get_child_at_index(k)
        if child is None:
            continue
        if child.get_role() == Atspi.Role.LABEL and child.get_name():
            yield child.get_name().replace("\n", " ")
        yield from labels(child)


def windows():
    desktop = Atspi.get_desktop(0)
    for k in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(k)
        if application is None or application.get_name() != "kombinace":
            continue
        for w in range(application.get_child_count()):
            window = application.get_child_at_index(w)
            if window is None or not window.get_state_set().contains(Atspi.StateType.SHOWING):
                continue
            active = "active" if window.get_state_set().contains(Atspi.StateType.ACTIVE) else "inactive"
            print("\t".join([window.get_name(), window.get_role_name(), active, *labels(window)]))


if __name__ == "__main__":
    if sys.argv[1] == "keys":
        keys(sys.argv[2:])
    elif sys.argv[1] == "windows":
        windows()
    else:
        sys.exit("usage: mutter_session.py keys WORD... | windows")
