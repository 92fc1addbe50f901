#!/usr/bin/env python3
"""Permission prompts of the Linux program on a real WebKitGTK engine.

A page of the test server asks for notifications, the position, the camera,
the clipboard and more from buttons the driver clicks; the program's dialog
is answered with real keys. The program runs on a private session bus of
its own with a fake notification service (org.freedesktop.Notifications)
that records what the desktop would show. Uses the Xvfb, test server and
program runner of e2e_test.py.

    permissions_test.py --corvane build/linux/corvane [--screenshot FILE] [unittest args]
"""

import json
import os
import subprocess
import sys
import threading
import time

import e2e_test
from e2e_test import WAIT, die_with_parent, wait_for

NOTIFICATION_TITLE = "通知权限 / Notification permission"
LOCATION_TITLE = "位置权限 / Location permission"
CLIPBOARD_TITLE = "剪贴板权限 / Clipboard permission"
ANY_PERMISSION_TITLE = " permission"
PAGE_HEADER = (0x15, 0x17, 0x1C)  # the colour of perm.html's header
PERMISSION_DENIED = 1  # GeolocationPositionError codes
POSITION_UNAVAILABLE = 2

options = None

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


class SessionBus:
    """A private D-Bus session bus, and a fake desktop notification service on
    it that records every Notify call."""

    def __init__(self):
        self.lock = threading.Condition()
        self.notifications = []
        self.service = None
        self.daemon, self.address = e2e_test.start_session_bus()
        self.service = subprocess.Popen(
            [e2e_test.python_with_gi(), os.path.abspath(__file__), "--serve-notifications",
             self.address],
            stdout=subprocess.PIPE, stdin=subprocess.PIPE, start_new_session=True,
            preexec_fn=die_with_parent, text=True)
        if self.service.stdout.readline().strip() != "ready":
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


def dialogs(run, title):
    """The program's visible windows whose title holds that text."""
    found = run.xdotool("search", "--all", "--onlyvisible", "--pid", str(run.process.pid),
                        "--name", title, check=False)
    return [int(window) for window in found.split()]


def wait_dialog(run, title):
    return wait_for(lambda: (dialogs(run, title) or [None])[0], "the dialog " + title)


def answer(run, dialog, key):
    run.xdotool("windowfocus", "--sync", str(dialog))
    run.xdotool("key", key)
    wait_for(lambda: dialog not in dialogs(run, ANY_PERMISSION_TITLE), "the dialog to go")


class Permissions(e2e_test.ProgramTestCase):
    scratch_prefix = "corvane-permissions-"

    def setUp(self):
        super().setUp()
        self.bus = SessionBus()

    def tearDown(self):
        super().tearDown()
        self.bus.stop()

    def start_on_page(self):
        self.store(self.server.same + "/e2e/perm")
        run = self.start(environment={"DBUS_SESSION_BUS_ADDRESS": self.bus.address})
        return run, self.page_of(self.server.same)

    def page_of(self, origin, after=None):
        """The ready report of the page of that origin (loaded after another)."""
        page = self.server.wait_report(
            "perm-ready", where=lambda report: report["origin"] == origin and (
                after is None or report["load"] != after["load"]))
        page["clicks"] = 0
        return page

    def click(self, run, page, button):
        """Clicks a button of the page; what it reports when done."""
        x, y = page["places"][button]
        run.xdotool("mousemove", "--window", str(run.window), str(x), str(y))
        run.xdotool("click", "1")
        page["clicks"] += 1
        return (button, page["load"], page["clicks"])

    def outcome(self, clicked):
        button, load, number = clicked
        report = self.server.wait_report(
            "perm-" + button,
            where=lambda report: report["load"] == load and report["number"] == number)
        self.assertNotIn("failed", report, report)
        return report["result"]

    def ask(self, run, page, button, title, key):
        """Clicks, answers the dialog that comes with the key; the outcome."""
        clicked = self.click(run, page, button)
        answer(run, wait_dialog(run, title), key)
        return self.outcome(clicked)

    def assertAnsweredWithoutDialog(self, run, page, button, expected):
        outcome = self.outcome(self.click(run, page, button))
        self.assertEqual(outcome, expected)
        self.assertEqual(dialogs(run, ANY_PERMISSION_TITLE), [])

    def test_an_answer_holds_for_its_origin_and_kind_for_the_run(self):
        run, page = self.start_on_page()
        self.assertEqual(page["notification"], "default")
        cases = [
            ("notify", NOTIFICATION_TITLE, "alt+a", {"state": "granted"}),
            ("locate", LOCATION_TITLE, "alt+d", {"code": PERMISSION_DENIED}),
            # Allowed, the page reads the clipboard (empty on this screen).
            ("clipboard", CLIPBOARD_TITLE, "alt+a", {"text": ""}),
        ]
        for button, title, key, expected in cases:
            with self.subTest(button):
                clicked = self.click(run, page, button)
                dialog = wait_dialog(run, title)
                if button == "notify" and options.screenshot:
                    leave_screenshot(self.xvfb.display, options.screenshot)
                answer(run, dialog, key)
                self.assertEqual(self.outcome(clicked), expected)
                # Asked again: the same answer, and no dialog waited for it.
                self.assertAnsweredWithoutDialog(run, page, button, expected)

        self.assertEqual(self.outcome(self.click(run, page, "query")), {
            "notifications": "granted", "geolocation": "denied", "camera": "prompt",
            "microphone": "prompt", "notification": "granted"})

        # Allowed, a notification reaches the desktop, its text unable to
        # become markup there; clicked there, it reaches the page.
        self.assertEqual(self.outcome(self.click(run, page, "show")), {"shown": True})
        shown = self.bus.wait_notification(lambda note: True)
        self.assertEqual(shown["app"], "Corvane")
        # The title too: some services read markup in it as well.
        self.assertEqual(shown["summary"], "新消息 &lt;b&gt;&amp;amp;&lt;/b&gt; / New message")
        self.assertEqual(shown["body"], "正文 &lt;b&gt;x&lt;/b&gt; &amp; / Body text")
        self.assertEqual(shown["actions"], ["default", "打开 / Open"])
        self.bus.click(shown["number"])
        clicked = self.server.wait_report("perm-clicked")
        self.assertEqual(clicked["title"], "新消息 <b>&amp;</b> / New message")
        self.close(run)

    def test_several_requests_at_once_each_get_their_own_answer(self):
        run, page = self.start_on_page()
        clicked = self.click(run, page, "several")
        # Two notification requests and one for the position: two dialogs,
        # the second notification request waiting on the first one's.
        wait_dialog(run, NOTIFICATION_TITLE)
        wait_dialog(run, LOCATION_TITLE)
        self.assertEqual(len(dialogs(run, ANY_PERMISSION_TITLE)), 2)
        answer(run, wait_dialog(run, LOCATION_TITLE), "alt+a")
        answer(run, wait_dialog(run, NOTIFICATION_TITLE), "alt+d")
        # Allowed, the position machinery answers; this machine has no position.
        self.assertEqual(self.outcome(clicked), {
            "first": "denied", "position": {"code": POSITION_UNAVAILABLE}, "second": "denied"})
        self.assertAnsweredWithoutDialog(run, page, "notify", {"state": "denied"})
        self.assertAnsweredWithoutDialog(run, page, "locate", {"code": POSITION_UNAVAILABLE})
        self.close(run)

    def test_a_dialog_closed_without_an_answer_refuses_only_once(self):
        run, page = self.start_on_page()
        self.assertEqual(self.ask(run, page, "notify", NOTIFICATION_TITLE, "Escape"),
                         {"state": "denied"})
        self.assertEqual(self.ask(run, page, "notify", NOTIFICATION_TITLE, "alt+a"),
                         {"state": "granted"})
        self.close(run)

    def test_another_origin_is_asked_again(self):
        run, page = self.start_on_page()
        self.assertEqual(self.ask(run, page, "notify", NOTIFICATION_TITLE, "alt+a"),
                         {"state": "granted"})
        self.click(run, page, "elsewhere")
        foreign = self.page_of(self.server.foreign)
        self.assertEqual(foreign["notification"], "default")
        self.assertEqual(self.ask(run, foreign, "notify", NOTIFICATION_TITLE, "alt+d"),
                         {"state": "denied"})
        # Back on the first origin, a new document knows its answer.
        self.click(run, foreign, "elsewhere")
        again = self.page_of(self.server.same, after=page)
        self.assertEqual(again["notification"], "granted")
        self.assertAnsweredWithoutDialog(run, again, "notify", {"state": "granted"})
        self.close(run)

    def test_camera_and_microphone_reach_the_devices(self):
        # The media stream machinery is on: with no camera or microphone on
        # this machine, the engine finds none to ask about.
        run, page = self.start_on_page()
        for button in ("camera", "microphone"):
            with self.subTest(button):
                outcome = self.outcome(self.click(run, page, button))
                self.assertIn(outcome.get("error"), ("NotFoundError", "OverconstrainedError"))
        self.close(run)


def leave_screenshot(display, path):
    """A picture of the whole screen: the dialog over the window, once the
    page under it is drawn (its dark header)."""
    wait_for(lambda: e2e_test.near(e2e_test.screen_area(display, 5, 5, 1, 1)[0][0],
                                   PAGE_HEADER, 2), "the page under the dialog")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    subprocess.run(["import", "-display", display, "-window", "root", path], check=True,
                   timeout=WAIT)


def main():
    global options
    if sys.argv[1:2] == ["--serve-notifications"]:
        serve_notifications(sys.argv[2])
        return 0
    parser = e2e_test.program_parser(__doc__)
    parser.add_argument("--screenshot", help="where to leave a picture of the permission dialog")
    options, rest = e2e_test.program_options(parser)
    return e2e_test.run_suite("permissions", ("Xvfb", "xdotool", "dbus-daemon"), rest)


if __name__ == "__main__":
    sys.exit(main())
