"""A stand-in for the desktop's screen saver service (org.freedesktop.ScreenSaver) on a private
session bus: it answers Inhibit with a fresh cookie and writes each call as a line to a file.

    python3 screensaver_standin.py BUS_ADDRESS LOG_FILE

It prints "ready" once it owns its name, and ends with the bus."""

import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" name="application_name" direction="in"/>
      <arg type="s" name="reason_for_inhibit" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="UnInhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
  </interface>
</node>
"""


def main():
    address, log_path = sys.argv[1], sys.argv[2]
    log = open(log_path, "a", buffering=1)
    loop = GLib.MainLoop()
    cookies = iter(range(101, 1 << 31))
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    bus.connect("closed", lambda *args: loop.quit())

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "Inhibit":
            cookie = next(cookies)
            log.write("Inhibit %s %d\n" % (sender, cookie))
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
        else:
            log.write("UnInhibit %s %d\n" % (sender, params.unpack()[0]))
            invocation.return_value(None)

    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object("/org/freedesktop/ScreenSaver", info.interfaces[0], on_call, None, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "RequestName",
                          GLib.Variant("(su)", ("org.freedesktop.ScreenSaver", 4)),
                          GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
    if reply.unpack()[0] != 1:  # the primary owner
        sys.exit("cannot own org.freedesktop.ScreenSaver")
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
