#!/usr/bin/python3
"""A stand-in for xdg-desktop-portal's Inhibit on the session bus: records each
Inhibit call (its flags and reason) and each Close of the request it returned,
one line each, in the file given.

Usage: inhibit_portal.py LOG
"""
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
  </interface>
</node>"""

log = open(sys.argv[1], "a", buffering=1)
requests = 0


def on_request_call(connection, sender, path, interface, method, parameters, invocation):
    log.write("Close %s\n" % path)
    invocation.return_value(None)


def on_portal_call(connection, sender, path, interface, method, parameters, invocation):
    global requests
    window, flags, options = parameters.unpack()
    requests += 1
    handle = "/org/freedesktop/portal/desktop/request/kombinace/%d" % requests
    connection.register_object(handle, Gio.DBusNodeInfo.new_for_xml(REQUEST).interfaces[0], on_request_call)
    log.write("Inhibit flags=%d reason=%s handle=%s\n" % (flags, options.get("reason", ""), handle))
    invocation.return_value(GLib.Variant("(o)", (handle,)))


def on_bus(connection, name):
    connection.register_object("/org/freedesktop/portal/desktop",
                               Gio.DBusNodeInfo.new_for_xml(PORTAL).interfaces[0], on_portal_call)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                 on_bus, lambda *a: log.write("ready\n"), lambda *a: sys.exit(1))
GLib.MainLoop().run()
