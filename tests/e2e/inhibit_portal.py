#!/usr/bin/python3
"""Stand-ins for what a desktop asks when a program holds its session, each
recording what it is asked, one line each, in the file given:
  portal  xdg-desktop-portal's Inhibit on the session bus: each Inhibit call
          (its flags and reason) and each Close of the request it returned;
  refusing  the same portal whose backend inhibits only idleness: it answers
          each request with Response 2, as xdg-desktop-portal-gtk does without
          GNOME Shell ("Inhibiting other than idle not supported");
  gnome   GNOME's session manager on the session bus: each Inhibit (flags and
          reason) and each Uninhibit of the cookie it gave;
  bare    a portal with no Inhibit (its desktop's backend has none): it only holds
          the portal's name, so that every call of the program fails;
  logind  systemd-logind's Manager on the system bus: each Inhibit (what, mode,
          reason) and when the descriptor it gave went (with its mode); a line "shutdown" on
          standard input then sends PrepareForShutdown(true).
It writes "ready" once it has its name.

Usage: inhibit_portal.py LOG [portal|refusing|bare|gnome|logind]
"""
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PORTAL = """
<node>
  <interface name="org.freedesktop.portal.Inhibit">
    <method name="Inhibit">
      <arg type="s" name="window" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
  </interface>
</node>"""
REQUEST = """
<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response"><arg type="u" name="response"/><arg type="a{sv}" name="results"/></signal>
  </interface>
</node>"""
GNOME = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="Inhibit">
      <arg type="s" name="app_id" direction="in"/>
      <arg type="u" name="toplevel_xid" direction="in"/>
      <arg type="s" name="reason" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="Uninhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
  </interface>
</node>"""
LOGIND = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit">
      <arg type="s" name="what" direction="in"/>
      <arg type="s" name="who" direction="in"/>
      <arg type="s" name="why" direction="in"/>
      <arg type="s" name="mode" direction="in"/>
      <arg type="h" name="fd" direction="out"/>
    </method>
    <signal name="PrepareForShutdown"><arg type="b" name="start"/></signal>
    <signal name="PrepareForSleep"><arg type="b" name="start"/></signal>
  </interface>
</node>"""

log = open(sys.argv[1], "a", buffering=1)
mode = sys.argv[2] if len(sys.argv) > 2 else "portal"
requests = 0
bus = None


def on_request_call(connection, sender, path, interface, method, parameters, invocation):
    log.write("Close %s\n" % path)
    invocation.return_value(None)


def on_portal_call(connection, sender, path, interface, method, parameters, invocation):
    global requests
    window, flags, options = parameters.unpack()
    requests += 1
    # As xdg-desktop-portal makes it: the caller's name and its token.
    token = options.get("handle_token", "t%d" % requests)
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
    connection.register_object(handle, Gio.DBusNodeInfo.new_for_xml(REQUEST).interfaces[0], on_request_call)
    log.write("Inhibit flags=%d reason=%s handle=%s\n" % (flags, options.get("reason", ""), handle))
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if mode == "refusing":
        connection.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (2, {})))
        log.write("Response 2 %s\n" % handle)


cookies = 0


def on_gnome_call(connection, sender, path, interface, method, parameters, invocation):
    global cookies
    if method == "Inhibit":
        app, toplevel, reason, flags = parameters.unpack()
        cookies += 1
        log.write("Inhibit flags=%d reason=%s cookie=%d\n" % (flags, reason, cookies))
        invocation.return_value(GLib.Variant("(u)", (cookies,)))
    else:
        log.write("Uninhibit cookie=%d\n" % parameters.unpack()[0])
        invocation.return_value(None)


def watch_descriptor(fd, mode):
    # The caller's end of the pipe is the one it holds: its going is the release.
    def gone(source, condition):
        log.write("Close %s\n" % mode)
        os.close(source)
        return False
    GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, fd, GLib.IOCondition.HUP | GLib.IOCondition.ERR, gone)


def on_logind_call(connection, sender, path, interface, method, parameters, invocation):
    what, who, why, how = parameters.unpack()
    log.write("Inhibit what=%s mode=%s reason=%s\n" % (what, how, why))
    ours, theirs = os.pipe()
    watch_descriptor(ours, how)
    fds = Gio.UnixFDList.new()
    fds.append(theirs)
    os.close(theirs)
    invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)), fds)


def on_stdin(source, condition):
    line = sys.stdin.readline()
    if not line:
        return False
    if line.strip() == "shutdown" and bus is not None:
        bus.emit_signal(None, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown",
                        GLib.Variant("(b)", (True,)))
        log.write("PrepareForShutdown\n")
    return True


def on_bus(connection, name):
    global bus
    bus = connection
    if mode in ("portal", "refusing"):
        connection.register_object("/org/freedesktop/portal/desktop",
                                   Gio.DBusNodeInfo.new_for_xml(PORTAL).interfaces[0], on_portal_call)
    elif mode == "gnome":
        connection.register_object("/org/gnome/SessionManager", Gio.DBusNodeInfo.new_for_xml(GNOME).interfaces[0],
                                   on_gnome_call)
    elif mode == "bare":
        pass
    else:
        connection.register_object("/org/freedesktop/login1", Gio.DBusNodeInfo.new_for_xml(LOGIND).interfaces[0],
                                   on_logind_call)
        GLib.io_add_watch(sys.stdin.fileno(), GLib.IOCondition.IN | GLib.IOCondition.HUP, on_stdin)


names = {"portal": (Gio.BusType.SESSION, "org.freedesktop.portal.Desktop"),
         "refusing": (Gio.BusType.SESSION, "org.freedesktop.portal.Desktop"),
         "gnome": (Gio.BusType.SESSION, "org.gnome.SessionManager"),
         "bare": (Gio.BusType.SESSION, "org.freedesktop.portal.Desktop"),
         "logind": (Gio.BusType.SYSTEM, "org.freedesktop.login1")}
bus_type, name = names[mode]
Gio.bus_own_name(bus_type, name, Gio.BusNameOwnerFlags.NONE, on_bus, lambda *a: log.write("ready\n"),
                 lambda *a: sys.exit(1))
GLib.MainLoop().run()
