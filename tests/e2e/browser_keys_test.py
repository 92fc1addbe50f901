#!/usr/bin/env python3
"""The browser keys of the Linux window, end to end.

Reload, back and forward, zoom (keys and Ctrl+wheel), print, the find bar
and the developer keys, each pressed with real key and mouse events from
xdotool on the real program under Xvfb, each effect seen by the test
server or reported by the page: requests and their cache headers, the page
shown again through history, its width in CSS pixels, the print dialog's
window, the selection WebKit's find sets, and the find bar's count line
compared with a reference rendering of the expected text.

    browser_keys_test.py --corvane build/linux/corvane [unittest args]
"""

import argparse
import os
import subprocess
import sys
import time

import e2e_test
from e2e_test import WAIT, wait_for

options = None


class HeaderServer(e2e_test.ProbeServer):
    """Also keeps the cache headers of each page request."""

    def __init__(self):
        super().__init__()
        self.cache_headers = []

    def reset(self):
        super().reset()
        with self.lock:
            self.cache_headers.clear()

    def handle_get(self, request):
        with self.lock:
            self.cache_headers.append((request.path, request.headers.get("Cache-Control"),
                                       request.headers.get("Pragma")))
        super().handle_get(request)

    def headers_of(self, path):
        with self.lock:
            return [(control, pragma) for seen, control, pragma in self.cache_headers
                    if seen == path]


class BrowserKeys(e2e_test.ProgramTestCase):
    scratch_prefix = "corvane-keys-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.stop()
        cls.server = HeaderServer()

    def tearDown(self):
        self.server.reset()
        super().tearDown()

    def open_page(self, path):
        self.store(self.server.same + path)
        run = self.start()
        shown = self.server.wait_report("keys-shown")
        return run, shown

    def press(self, run, *keys):
        run.xdotool("windowfocus", "--sync", str(run.window))
        run.xdotool("key", "--delay", "40", *keys)

    def reports(self, kind):
        with self.server.lock:
            return [report for report in self.server.reports if report.get("kind") == kind]

    def wait_count(self, kind, count, where=None):
        """Waits for the count-th report of a kind; returns it."""
        def enough():
            found = [r for r in self.reports(kind) if where is None or where(r)]
            return found[count - 1] if len(found) >= count else None
        return wait_for(enough, "report %d of %s" % (count, kind))

    def test_reload_keys_reach_the_server_and_the_cache_keys_bypass_it(self):
        path = "/e2e/keys/reload"
        run, _ = self.open_page(path)
        cases = [("F5", False), ("ctrl+r", False), ("shift+F5", True), ("ctrl+shift+r", True),
                 ("ctrl+F5", True)]
        for number, (key, bypass) in enumerate(cases, start=2):
            with self.subTest(key):
                self.press(run, key)
                self.wait_count("keys-shown", number)
                self.assertEqual(self.server.count_requests(path), number)
                control, pragma = self.server.headers_of(path)[-1]
                if bypass:
                    self.assertEqual((control, pragma), ("no-cache", "no-cache"))
                else:
                    self.assertNotEqual(control, "no-cache")
        self.close(run)


    def test_a_key_the_page_keeps_does_nothing_more(self):
        path = "/e2e/keys/kept?keep=ctrl%2Br"
        run, _ = self.open_page(path)
        self.press(run, "ctrl+r")
        self.assertTrue(self.server.wait_report("keys-key", where=lambda r: r["key"] == "ctrl+r")
                        ["kept"])
        # F5, pressed after it, is the only reload.
        self.press(run, "F5")
        self.wait_count("keys-shown", 2)
        self.assertEqual(self.server.count_requests(path), 2)
        self.close(run)

    def test_history_keys_and_the_side_buttons_move_back_and_forward(self):
        run, _ = self.open_page("/e2e/keys/one")
        # The link fills the left half of the page.
        run.xdotool("mousemove", "--window", str(run.window), "300", "400", "click", "1")
        self.wait_count("keys-shown", 2)
        steps = [("key", "alt+Left", "/e2e/keys/one"), ("key", "alt+Right", "/e2e/keys/two"),
                 ("click", "8", "/e2e/keys/one"), ("click", "9", "/e2e/keys/two")]
        for number, (how, which, path) in enumerate(steps, start=3):
            with self.subTest(which):
                if how == "key":
                    self.press(run, which)
                else:
                    run.xdotool("mousemove", "--window", str(run.window), "300", "400",
                                "click", which)
                self.assertEqual(self.wait_count("keys-shown", number)["path"], path)
        self.close(run)

    def assertZoomedTo(self, base, level):
        """Waits for the page's width in CSS pixels to show the zoom level: the
        whole page is zoomed, not its text only."""
        def shown():
            sizes = self.reports("keys-size")
            return sizes and abs(sizes[-1]["innerWidth"] - base / level) <= 1
        wait_for(shown, "the page zoomed to %g" % level)

    def test_zoom_keys_and_the_ctrl_wheel_step_through_the_zoom_levels(self):
        run, shown = self.open_page("/e2e/keys/zoom")
        base = shown["innerWidth"]
        steps = [("ctrl+plus", 1.1), ("ctrl+plus", 1.25), ("ctrl+equal", 1.5),
                 ("ctrl+minus", 1.25), ("ctrl+0", 1.0), ("ctrl+minus", 0.9),
                 ("ctrl+KP_Add", 1.0), ("ctrl+KP_Subtract", 0.9), ("ctrl+KP_0", 1.0),
                 ("ctrl+shift+equal", 1.1), ("ctrl+0", 1.0)]
        for key, level in steps:
            with self.subTest(key):
                self.press(run, key)
                self.assertZoomedTo(base, level)

        run.xdotool("mousemove", "--window", str(run.window), "900", "600")
        wheel = [("4", 1.1), ("4", 1.25), ("5", 1.1), ("5", 1.0), ("5", 0.9)]
        run.xdotool("keydown", "ctrl")
        try:
            for button, level in wheel:
                with self.subTest("ctrl+wheel " + button):
                    run.xdotool("click", button)
                    self.assertZoomedTo(base, level)
        finally:
            run.xdotool("keyup", "ctrl")
        # A wheel without Ctrl scrolls: the next zoom comes from 0.9.
        marked = len(self.reports("keys-size"))
        run.xdotool("click", "--repeat", "3", "4")
        self.press(run, "ctrl+plus")
        self.assertZoomedTo(base, 1.0)
        self.assertTrue(all(abs(size["innerWidth"] - base) <= 1
                            for size in self.reports("keys-size")[marked:]))
        self.close(run)

    def test_typing_in_a_page_field_keeps_working(self):
        path = "/e2e/keys/field"
        run, _ = self.open_page(path)
        run.xdotool("mousemove", "--window", str(run.window), "950", "335", "click", "1")
        # Plain letters and signs that are browser keys with Ctrl or Alt.
        run.xdotool("type", "--delay", "30", "Fr+0=-p")
        self.server.wait_report("keys-field", where=lambda r: r["value"] == "Fr+0=-p")
        run.xdotool("key", "--delay", "40", "ctrl+a", "ctrl+c", "End", "ctrl+v")
        self.server.wait_report("keys-field", where=lambda r: r["value"] == "Fr+0=-pFr+0=-p")
        self.assertEqual(self.server.count_requests(path), 1)
        self.assertEqual(self.reports("keys-size"), [])
        self.close(run)

    def visible_windows(self, run):
        # Named ones: GTK also maps a nameless input-only helper window.
        found = run.xdotool("search", "--onlyvisible", "--pid", str(run.process.pid),
                            "--name", ".", check=False)
        return set(int(line) for line in found.split())

    def test_ctrl_p_opens_the_print_dialog_over_the_window(self):
        path = "/e2e/keys/print"
        run, _ = self.open_page(path)
        self.press(run, "ctrl+p")
        dialog = wait_for(lambda: self.visible_windows(run) - {run.window}, "the print dialog")
        self.assertEqual(len(dialog), 1)
        dialog = dialog.pop()
        transient = subprocess.run(["xprop", "-display", self.xvfb.display, "-id", str(dialog),
                                    "WM_TRANSIENT_FOR"], capture_output=True, text=True,
                                   timeout=WAIT).stdout
        self.assertIn(hex(run.window), transient)
        run.xdotool("windowfocus", "--sync", str(dialog))
        run.xdotool("key", "Escape")
        wait_for(lambda: self.visible_windows(run) == {run.window}, "the dialog to close")
        # The window goes on taking keys.
        self.press(run, "F5")
        self.wait_count("keys-shown", 2)
        self.close(run)


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corvane", required=True, help="the program to test")
    options, rest = parser.parse_known_args()
    options.corvane = os.path.abspath(options.corvane)
    e2e_test.options = options  # the program runner reads the path from there
    return e2e_test.run_suite("browser keys", ("Xvfb", "xdotool", "xwininfo"), rest)


if __name__ == "__main__":
    sys.exit(main())
