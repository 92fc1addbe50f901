#!/usr/bin/env python3
"""What the shell itself draws, read as a screen reader reads it and used
from the keyboard alone, in the real Linux program.

The find bar, the download notices (running and saved), the permission
dialog, the leave question and the sign-in dialog are brought up on one
page; the accessibility tree is read from the accessibility bus (AT-SPI),
where every button and field must have its role and a name, Chinese first,
then English. The keyboard reaches each of them: Ctrl+F and Tab in the find
bar, F6 and Shift+F6 between the page and the notices, Escape back to the
page. Uses the Xvfb, test server and program runner of tests/support and the
sign-in server (support/sign_in_server.py).

    accessibility_test.py --corvane build/linux/corvane [unittest args]
"""

import sys
import threading

from support import accessibility
from support import suite
from support.linux_program import ProgramTestCase
from support.sign_in_server import AuthServer
from support.waiting import WAIT, wait_for
from support.x_client import request_close

# What a screen reader may read out as a control.
CONTROLS = {"push button", "toggle button", "check box", "radio button", "text",
            "password text", "entry", "combo box", "spin button", "menu item", "link", "slider"}

# Each part, as a screen reader reads it: its controls by role and name.
FIND_BAR = {("text", "在页面中查找 / Find in page"), ("push button", "上一个 / Previous"),
            ("push button", "下一个 / Next"), ("push button", "关闭查找栏 / Close the find bar")}
RUNNING_NOTICE = {("push button", "取消下载 / Cancel the download")}
SAVED_NOTICE = {("push button", "关闭 / Close"), ("push button", "打开 / Open"),
                ("push button", "打开文件夹 / Open folder")}
DIALOGS = {
    "permission": ("通知权限 / Notification permission",
                   {("push button", "拒绝 / Deny"), ("push button", "允许 / Allow")}),
    "leave": ("离开此页？/ Leave this page?",
              {("push button", "留下 / Stay"), ("push button", "离开 / Leave")}),
    "sign-in": ("登录 / Sign in",
                {("text", "用户名 / User name"), ("password text", "密码 / Password"),
                 ("push button", "取消 / Cancel"), ("push button", "登录 / Sign in")}),
}

# The page's links and buttons (pages/shellparts.html), by their middle.
PLACES = {"download": (174, 44), "ask": (174, 104), "sign-in": (174, 164), "held": (174, 224),
          "draft": (560, 124)}


class PartsServer(AuthServer):
    """The sign-in server, with a download it holds until it is let go."""

    def __init__(self):
        super().__init__()
        self.release = threading.Event()

    def handle_get(self, request):
        if request.path != "/files/held.bin":
            super().handle_get(request)
            return
        request.send_response(200)
        request.send_header("Content-Type", "application/octet-stream")
        request.send_header("Content-Length", str(2 * 65536))
        request.end_headers()
        try:
            request.wfile.write(b"\0" * 65536)
            request.wfile.flush()
            self.release.wait(WAIT * 2)
            request.wfile.write(b"\0" * 65536)
        except (BrokenPipeError, ConnectionResetError):
            pass


def controls(tree):
    return {(node["role"], node["name"]) for node in accessibility.showing(tree)
            if node["role"] in CONTROLS}


def focused(tree):
    return [(node["role"], node["name"]) for node in accessibility.nodes(tree)
            if "focused" in node["states"]]


class ShellParts(ProgramTestCase):
    scratch_prefix = "corvane-accessibility-"
    forbid_criticals = True

    @classmethod
    def make_server(cls):
        return PartsServer()

    def setUp(self):
        super().setUp()
        self.bus = accessibility.AccessibilityBus()
        self.addCleanup(self.bus.stop)
        self.addCleanup(self.server.release.set)

    def tree(self, run):
        return self.bus.tree(run.process.pid)

    def main_window(self, run):
        """The main window's objects."""
        return [node for node in accessibility.nodes(self.tree(run))
                if node["role"] == "frame" and node["name"] == "Corvane"]

    def wait_main(self, run, condition, what):
        return wait_for(lambda: (lambda window: window if condition(window) else None)(
            self.main_window(run)), what)

    def dialogs(self, run):
        """The program's dialogs on the screen, as the accessibility bus has them."""
        return [node for node in self.tree(run)[0]["children"]
                if node["role"] in ("dialog", "alert") and "showing" in node["states"]]

    def wait_dialog(self, run):
        return wait_for(lambda: (self.dialogs(run) or [None])[0], "a dialog")

    def click(self, run, place):
        run.xdotool("mousemove", *map(str, PLACES[place]), "click", "1")

    def assertPageHasKeyboard(self, run, key):
        """A key pressed now reaches the page."""
        run.xdotool("key", key)
        self.server.wait_report("shellparts-key", where=lambda report: report["key"] == key)
        self.server.reports[:] = [report for report in self.server.reports
                                  if report["kind"] != "shellparts-key"]

    def test_every_part_names_its_controls_and_takes_the_keyboard(self):
        self.store(self.server.same + "/e2e/shellparts")
        run = self.start(environment=self.bus.environment)
        self.server.wait_report("shellparts-ready")
        self.click(run, "draft")
        self.assertPageHasKeyboard(run, "Home")

        with self.subTest("find bar"):
            run.key("ctrl+f")
            window = self.wait_main(run, lambda tree: any(
                role == "text" for role, _ in controls(tree)), "the find bar")
            self.assertEqual(controls(window), FIND_BAR)
            self.assertEqual(focused(window), [("text", "在页面中查找 / Find in page")])
            for name in ("上一个 / Previous", "下一个 / Next", "关闭查找栏 / Close the find bar"):
                run.xdotool("key", "Tab")
                self.wait_main(run, lambda tree: focused(tree) == [("push button", name)],
                               "Tab to " + name)
            run.xdotool("key", "space")
            self.wait_main(run, lambda tree: not controls(tree), "the bar closed")
            self.assertPageHasKeyboard(run, "End")

        with self.subTest("download notices"):
            def progress_bars(tree):
                return [node["name"] for node in accessibility.showing(tree, "progress bar")]
            self.click(run, "held")
            window = self.wait_main(run, progress_bars, "the running notice")
            self.assertEqual(progress_bars(window), ["下载进度 / Download progress"])
            self.assertEqual(controls(window), RUNNING_NOTICE)
            self.server.release.set()
            window = self.wait_main(run, lambda tree: not progress_bars(tree),
                                    "the saved notice")
            self.assertEqual(controls(window), SAVED_NOTICE)
            self.click(run, "draft")
            # F6 goes from the page to the notice, Tab through it, F6 back.
            run.xdotool("key", "F6")
            self.wait_main(run, lambda tree: focused(tree) == [("push button", "打开 / Open")],
                           "F6 to the notice")
            run.xdotool("key", "Tab")
            self.wait_main(
                run, lambda tree: focused(tree) == [("push button", "打开文件夹 / Open folder")],
                "Tab to Open folder")
            run.xdotool("key", "F6")
            self.assertPageHasKeyboard(run, "Home")
            run.xdotool("key", "shift+F6")
            self.wait_main(run, lambda tree: focused(tree) == [("push button", "打开 / Open")],
                           "Shift+F6 to the notice")
            run.xdotool("key", "Escape")
            self.assertPageHasKeyboard(run, "End")

        for part, place in (("permission", "ask"), ("leave", None), ("sign-in", "sign-in")):
            with self.subTest(part):
                title, expected = DIALOGS[part]
                if place is None:
                    self.click(run, "draft")
                    run.type("!")  # unsaved work
                    self.server.wait_report("shellparts-typed")
                    request_close(self.xvfb.display, run.window)
                else:
                    if part == "sign-in":
                        # The work put back as it was: leaving asks nothing.
                        self.click(run, "draft")
                        run.key("ctrl+a")
                        run.type("a findable word")
                        self.server.wait_report("shellparts-typed", where=lambda report:
                                                report["text"] == "a findable word")
                    self.click(run, place)
                dialog = self.wait_dialog(run)
                try:
                    self.assertEqual(dialog["name"], title)
                    self.assertEqual(controls([dialog]), expected)
                finally:
                    # As a window manager gives a new dialog the keyboard.
                    window = run.xdotool("search", "--all", "--onlyvisible", "--pid",
                                         str(run.process.pid), "--name", title.replace("?", "."),
                                         check=False).split()
                    if window:
                        run.xdotool("windowfocus", "--sync", window[0])
                    run.xdotool("key", "Escape")
                    wait_for(lambda: not self.dialogs(run), "the dialog to go")
        self.assertIsNone(run.process.poll(), run.log())


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "accessibility", ("Xvfb", "xdotool", "dbus-daemon"))


if __name__ == "__main__":
    sys.exit(main())
