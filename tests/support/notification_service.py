"""A fake desktop notification service (org.freedesktop.Notifications) on a
private session bus, recording what the desktop would show.

The service itself runs as a child with Debian's GObject introspection:

    support/notification_service.py --serve-notifications <bus address>
"""

import json
import os
import select
import subprocess
import sys
import threading
import time

from support.processes import die_with_parent, python_with_gi
from support.session_bus import SessionBus
from support.waiting import WAIT

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def serve_notifications(address):
    """The fake service, run as a child on the bus at address: prints "ready",
    then one JSON line per Notify call; "click N" on its input clicks
    notification N as a desktop would."""
    import json
    from gi.repository import Gio, GLib

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
            on_call.count += 1
            print(json.dumps({"number": on_call.count, "app": app, "icon": icon,
                              "summary": summary, "body": body, "actions": actions,
                              "hints": hints}), flush=True)
            invocation.return_value(GLib.Variant("(u)", (on_call.count,)))
        elif method == "GetCapabilities":
            # A service that reads the body as markup, as GNOME Shell's does.
            invocation.return_value(GLib.Variant("(as)", (["body", "body-markup", "actions"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "corvane-tests", "1", "1.2")))
        else:
            invocation.return_value(None)
    on_call.count = 0

    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    connection = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    interface = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
    connection.register_object("/org/freedesktop/Notifications", interface, on_call, None, None)
    connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "RequestName",
                         GLib.Variant("(su)", ("org.freedesktop.Notifications", 4)), None,
                         Gio.DBusCallFlags.NONE, -1, None)
    loop = GLib.MainLoop()

    def on_command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if words[:1] == ["click"]:
            connection.emit_signal(None, "/org/freedesktop/Notifications",
                                   "org.freedesktop.Notifications", "ActionInvoked",
                                   GLib.Variant("(us)", (int(words[1]), "default")))
            connection.flush_sync(None)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_command)
    print("ready", flush=True)
    loop.run()


class NotificationBus:
    """A private D-Bus session bus, and a fake desktop notification service on
    it that records every Notify call."""

    def __init__(self):
        self.lock = threading.Condition()
        self.notifications = []
        self.service = None
        self.bus = SessionBus()
        self.daemon, self.address = self.bus.daemon, self.bus.address
        self.service = subprocess.Popen(
            [python_with_gi(), os.path.abspath(__file__), "--serve-notifications",
             self.address],
            stdout=subprocess.PIPE, stdin=subprocess.PIPE, start_new_session=True,
            preexec_fn=die_with_parent, text=True)
        # A service that hangs before it is ready is reported, not waited for.
        started = select.select([self.service.stdout], [], [], WAIT)[0]
        if not started or self.service.stdout.readline().strip() != "ready":
            self.stop()
            raise RuntimeError("the fake notification service did not start")
        self.reader = threading.Thread(target=self.read_calls, daemon=True)
        self.reader.start()

    def read_calls(self):
        for line in self.service.stdout:
            with self.lock:
                self.notifications.append(json.loads(line))
                self.lock.notify_all()

    def wait_notification(self, where):
        deadline = time.monotonic() + WAIT
        with self.lock:
            while True:
                for notification in self.notifications:
                    if where(notification):
                        return notification
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no such notification; got %r" % self.notifications)
                self.lock.wait(left)

    def click(self, number):
        self.service.stdin.write("click %d\n" % number)
        self.service.stdin.flush()

    def stop(self):
        if self.service is not None and self.service.poll() is None:
            self.service.stdin.close()
        for process in (self.service, self.daemon):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait(WAIT)
        if self.service is not None:
            self.service.stdout.close()


if __name__ == "__main__" and sys.argv[1:2] == ["--serve-notifications"]:
    serve_notifications(sys.argv[2])
