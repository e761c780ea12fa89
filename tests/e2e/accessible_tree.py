# Reads the window of a running kombinace through AT-SPI, as a screen reader does.
#   accessible_tree.py window              checks the names, roles and relations of the window
#   accessible_tree.py label TEXT SECONDS  waits for a label with TEXT and prints the bar's value and maximum
#   accessible_tree.py focus               prints the role and name of the focused control
#   accessible_tree.py events SECONDS      counts the window's events for SECONDS: all, then a line per kind
#                                          and the sources that sent most of each
import sys
import time

import pyatspi


def application():
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "kombinace":
                return app
        time.sleep(0.1)
    sys.exit("no application named kombinace on the accessibility bus")


def descendants(node):
    for k in range(node.childCount):
        child = node.getChildAtIndex(k)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def relation_targets(node, kind):
    return [relation.getTarget(k).name
            for relation in node.getRelationSet() if relation.getRelationType() == kind
            for k in range(relation.getNTargets())]


def main_window(app):
    for node in descendants(app):
        if node.name == "Generátor kombinací" and node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME):
            return node
    sys.exit("no frame or dialog named 'Generátor kombinací': " +
             ", ".join("%s %r" % (n.getRoleName(), n.name) for n in app))


def check_window():
    window = main_window(application())
    controls = {}
    for node in descendants(window):
        controls.setdefault(node.getRole(), []).append(node)
    failures = []

    def expect(what, condition):
        if not condition:
            failures.append(what)

    spins = controls.get(pyatspi.ROLE_SPIN_BUTTON, [])
    expect("one spin button", len(spins) == 1)
    for spin in spins:
        expect("the spin button is named by its label: %r" % spin.name, spin.name == "Délka kombinací:")
        expect("the spin button is labelled by 'Délka kombinací:'",
               relation_targets(spin, pyatspi.RELATION_LABELLED_BY) == ["Délka kombinací:"])
        expect("the spin button shows its text", spin.queryText().getText(0, -1) == "10")
        value = spin.queryValue()
        expect("the spin button's range is 8 to 32", (value.minimumValue, value.maximumValue) == (8, 32))
    buttons = controls.get(pyatspi.ROLE_PUSH_BUTTON, [])
    expect("a button named 'Generuj': %r" % [b.name for b in buttons], [b.name for b in buttons] == ["Generuj"])
    bars = controls.get(pyatspi.ROLE_PROGRESS_BAR, [])
    expect("one named progress bar: %r" % [b.name for b in bars], len(bars) == 1 and bars[0].name != "")
    for bar in bars:
        value = bar.queryValue()
        expect("the bar starts empty", (value.currentValue, value.minimumValue) == (0, 0) and value.maximumValue > 0)
    labels = [label.name for label in controls.get(pyatspi.ROLE_LABEL, [])]
    expected = ["Délka kombinací:", "Počet kombinací: 1024,\nPřibližná velikost: 0.02 MB", "Flákám se"]
    expect("the labels read %r" % labels, sorted(labels) == sorted(expected))
    expect("no name carries an access key's mark or a carriage return",
           not any("&" in node.name or "\r" in node.name for node in descendants(window)))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


def wait_for_label(text, seconds):
    window = main_window(application())
    deadline = time.monotonic() + float(seconds)
    while time.monotonic() < deadline:
        nodes = list(descendants(window))
        if any(n.getRole() == pyatspi.ROLE_LABEL and n.name == text for n in nodes):
            bar = next(n for n in nodes if n.getRole() == pyatspi.ROLE_PROGRESS_BAR).queryValue()
            print("%d %d" % (bar.currentValue, bar.maximumValue))
            return 0
        time.sleep(0.05)
    print("FAIL: no label %r; the labels were %r" % (text, [n.name for n in descendants(window)
                                                           if n.getRole() == pyatspi.ROLE_LABEL]))
    return 1


def focused():
    for node in descendants(main_window(application())):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            print("%s|%s" % (node.getRoleName(), node.name))
            return 0
    print("nothing")
    return 1


def count_events(seconds):
    from gi.repository import GLib

    application()
    counts = {}

    def heard(event):
        try:
            app = event.source.getApplication()
        except Exception:
            return
        if app is None or app.name != "kombinace":
            return
        try:
            source = "%s '%s'" % (event.source.getRoleName(), event.source.name)
        except Exception:
            source = "(gone)"
        counts[(event.type, source)] = counts.get((event.type, source), 0) + 1

    pyatspi.Registry.registerEventListener(heard, "object")
    GLib.timeout_add(int(float(seconds) * 1000), lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    print(sum(counts.values()))
    kinds = {}
    for (kind, _), count in counts.items():
        kinds[kind] = kinds.get(kind, 0) + count
    for kind, count in sorted(kinds.items()):
        print("%s %d" % (kind, count))
    # Where they came from, a few of each: the bar and the label name the value they moved to.
    for kind in sorted(kinds):
        sources = sorted((source for (k, source) in counts if k == kind), key=lambda s: -counts[(kind, s)])
        for source in sources[:3]:
            print("  %s from %s: %d" % (kind, source, counts[(kind, source)]))
    return 0


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "window":
        sys.exit(check_window())
    if command == "label" and len(sys.argv) == 4:
        sys.exit(wait_for_label(sys.argv[2], sys.argv[3]))
    if command == "focus":
        sys.exit(focused())
    if command == "events" and len(sys.argv) == 3:
        sys.exit(count_events(sys.argv[2]))
    sys.exit("usage: accessible_tree.py window | label TEXT SECONDS | focus | events SECONDS")
