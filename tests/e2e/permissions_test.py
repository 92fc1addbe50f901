#!/usr/bin/env python3
"""Permission prompts of the Linux program on a real WebKitGTK engine.

A page of the test server asks for notifications, the position, the camera,
the clipboard and more from buttons the driver clicks; the program's dialog
is answered with real keys. The program runs on a private session bus of
its own with a fake notification service (org.freedesktop.Notifications)
that records what the desktop would show. Uses the Xvfb, test server and
program runner of tests/support.

    permissions_test.py --corvane build/linux/corvane [--screenshot FILE] [unittest args]
"""

import sys

from support import suite
from support.linux_program import ProgramTestCase
from support.notification_service import NotificationBus
from support.waiting import wait_for
from support.x_client import near, save_screen, screen_area

NOTIFICATION_TITLE = "通知权限 / Notification permission"
LOCATION_TITLE = "位置权限 / Location permission"
CLIPBOARD_TITLE = "剪贴板权限 / Clipboard permission"
ANY_PERMISSION_TITLE = " permission"
PAGE_HEADER = (0x15, 0x17, 0x1C)  # the colour of perm.html's header
PERMISSION_DENIED = 1  # GeolocationPositionError codes
POSITION_UNAVAILABLE = 2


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


class Permissions(ProgramTestCase):
    scratch_prefix = "corvane-permissions-"

    def setUp(self):
        super().setUp()
        self.bus = NotificationBus()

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
                if button == "notify" and self.options.screenshot:
                    leave_screenshot(self.xvfb.display, self.options.screenshot)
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
    wait_for(lambda: near(screen_area(display, 5, 5, 1, 1)[0][0],
                                   PAGE_HEADER, 2), "the page under the dialog")
    save_screen(display, path)


def main():
    parser = suite.program_parser(__doc__)
    parser.add_argument("--screenshot", help="where to leave a picture of the permission dialog")
    return suite.main(parser, "permissions", ("Xvfb", "xdotool", "dbus-daemon"))


if __name__ == "__main__":
    sys.exit(main())
