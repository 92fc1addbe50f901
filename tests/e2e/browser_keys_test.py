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

import json
import os
import subprocess
import sys

from support import suite
from support.linux_program import ProgramTestCase
from support.probe_server import ProbeServer
from support.processes import python_with_gi
from support.settings_text import settings_text
from support.waiting import WAIT, wait_for
from support.x_client import save_screen, screen_area


# Draws each text given on its command line in a plain GTK label, as the
# find bar's count label is drawn, in a window over the lower screen; prints
# each label's place on the screen as a JSON line and waits for its stdin
# to close. Run by an interpreter that has PyGObject.
REFERENCE_LABELS = r"""
import json, sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, GLib
window = Gtk.Window(type=Gtk.WindowType.POPUP)
column = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=12)
labels = [Gtk.Label(label=text) for text in sys.argv[1:]]
for label in labels:
    column.pack_start(label, False, False, 0)
window.add(column)
window.move(20, 480)
def report():
    origin = window.get_window().get_origin()
    for label in labels:
        box = label.get_allocation()
        print(json.dumps([origin[1] + box.x, origin[2] + box.y, box.width, box.height]))
    sys.stdout.flush()
    return False
window.connect("map-event", lambda *args: GLib.timeout_add(300, report) and False)
GLib.io_add_watch(0, GLib.IO_IN | GLib.IO_HUP, lambda *args: Gtk.main_quit())
window.show_all()
Gtk.main()
"""


def ink(rows):
    """The part of a bitmap that differs from its corner colour, as rows of bytes."""
    background = rows[0][0]
    marked = [(y, x) for y, row in enumerate(rows) for x, colour in enumerate(row)
              if colour != background]
    if not marked:
        return []
    top, bottom = min(y for y, _ in marked), max(y for y, _ in marked)
    left, right = min(x for _, x in marked), max(x for _, x in marked)
    return [bytes(channel for colour in row[left:right + 1] for channel in colour)
            for row in rows[top:bottom + 1]]


def contains(rows, template):
    """Whether the bitmap holds the template somewhere, pixel for pixel."""
    lines = [bytes(channel for colour in row for channel in colour) for row in rows]
    for top in range(len(lines) - len(template) + 1):
        start = lines[top].find(template[0])
        while start >= 0:
            if start % 3 == 0 and all(lines[top + i][start:start + len(line)] == line
                                      for i, line in enumerate(template)):
                return True
            start = lines[top].find(template[0], start + 1)
    return False


class HeaderServer(ProbeServer):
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


class BrowserKeys(ProgramTestCase):
    scratch_prefix = "corvane-keys-"

    @classmethod
    def make_server(cls):
        return HeaderServer()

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

    def test_a_page_that_takes_alt_arrows_and_the_ctrl_wheel_gets_them_alone(self):
        run, shown = self.open_page("/e2e/keys/one?keep=alt%2BArrowLeft&wheel=keep")
        base = shown["innerWidth"]
        run.xdotool("mousemove", "--window", str(run.window), "300", "400", "click", "1")
        self.assertEqual(self.wait_count("keys-shown", 2)["path"], "/e2e/keys/two")
        self.press(run, "alt+Left")
        self.assertTrue(self.server.wait_report(
            "keys-key", where=lambda r: r["key"] == "alt+ArrowLeft")["kept"])
        run.xdotool("mousemove", "--window", str(run.window), "900", "600")
        run.xdotool("keydown", "ctrl")
        try:
            run.xdotool("click", "4")
        finally:
            run.xdotool("keyup", "ctrl")
        self.assertTrue(self.server.wait_report("keys-wheel")["kept"])
        # Nothing else came of them: the next zoom step starts from 100 %,
        # and a reload shows the same page again.
        self.press(run, "ctrl+plus")
        self.assertZoomedTo(base, 1.1)
        self.assertEqual(len(self.reports("keys-size")), 1)
        self.press(run, "F5")
        self.assertEqual(self.wait_count("keys-shown", 3)["path"], "/e2e/keys/two")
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

    def test_a_hosts_zoom_is_kept_in_the_profile_for_the_next_run(self):
        path = "/e2e/keys/zoom"
        run, shown = self.open_page(path)
        base = shown["innerWidth"]
        self.press(run, "ctrl+plus")
        self.assertZoomedTo(base, 1.1)
        self.close(run)

        self.server.reset()
        run = self.start()
        wait_for(lambda: any(abs(report["innerWidth"] - base / 1.1) <= 1 for report in
                             self.reports("keys-shown") + self.reports("keys-size")),
                 "the page at 110 % again")
        self.close(run)
        # In the browser profile; the settings file holds the address alone.
        self.assertEqual(self.stored(), settings_text(self.server.same + path))
        self.assertTrue(os.path.isfile(os.path.join(self.data_folder, "webview",
                                                    "zoom-levels.json")))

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


    def reference_labels(self, texts):
        """Each text as GTK draws it in a label: the ink, as rows of bytes."""
        python = python_with_gi(required=False)
        if python is None:
            self.skipTest("no Python with PyGObject (python3-gi) for the reference labels")
        env = {key: value for key, value in os.environ.items()
               if key not in ("WAYLAND_DISPLAY", "GDK_SCALE", "GDK_DPI_SCALE")}
        env.update(DISPLAY=self.xvfb.display, GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                   HOME=os.path.join(self.scratch, "home"))
        helper = subprocess.Popen([python, "-c", REFERENCE_LABELS] + list(texts), env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            places = [json.loads(helper.stdout.readline()) for _ in texts]
            bitmaps = [ink(screen_area(self.xvfb.display, *place)) for place in places]
        finally:
            helper.stdin.close()
            helper.wait(WAIT)
            helper.stdout.close()
        self.assertTrue(all(bitmaps), "the reference labels were not drawn")
        return dict(zip(texts, bitmaps))

    def bar_shows(self, template):
        # The find bar is the top strip of the window.
        return contains(screen_area(self.xvfb.display, 0, 0, 900, 60), template)

    def wait_selection(self, at, text):
        """The next selection WebKit's find makes: in which marked word, what text."""
        def next_one():
            for report in self.reports("find-selection")[self.seen:]:
                self.seen += 1
                if report["text"]:
                    return report
            return None
        report = wait_for(next_one, "the selection to move to " + at)
        self.assertEqual((report["at"], report["text"]), (at, text))

    def test_the_find_bar_counts_and_moves_through_the_matches(self):
        three, one, none = "3 个匹配 / 3 matches", "1 个匹配 / 1 match", "无匹配 / No matches"
        labels = self.reference_labels([three, one, none])
        self.store(self.server.same + "/e2e/find/notes")
        run = self.start()
        self.server.wait_report("find-ready")
        self.seen = 0
        self.press(run, "ctrl+f")
        # Searches as it is typed, regardless of case, from the top.
        run.xdotool("type", "--delay", "30", "apple")
        self.wait_selection("m1", "apple")
        wait_for(lambda: self.bar_shows(labels[three]), "the count of three matches")
        self.assertFalse(self.bar_shows(labels[one]))
        self.assertFalse(self.bar_shows(labels[none]))
        self.capture_if_asked()
        steps = [("Return", "m2", "Apple"), ("Return", "m3", "APPLE"),
                 ("Return", "m1", "apple"),  # wraps around
                 ("shift+Return", "m3", "APPLE"), ("shift+Return", "m2", "Apple"),
                 ("F3", "m3", "APPLE"), ("shift+F3", "m2", "Apple"), ("ctrl+g", "m3", "APPLE")]
        for key, at, text in steps:
            with self.subTest(key):
                run.xdotool("key", key)
                self.wait_selection(at, text)

        # Back in the page, Ctrl+F goes to the open bar with its text
        # selected: what is typed then replaces it.
        run.xdotool("mousemove", "--window", str(run.window), "640", "600", "click", "1")
        self.press(run, "ctrl+f")
        run.xdotool("type", "--delay", "30", "banana")
        self.wait_selection("p3", "banana")
        wait_for(lambda: self.bar_shows(labels[one]), "the count of one match")
        self.assertFalse(self.bar_shows(labels[three]))
        run.xdotool("type", "--delay", "30", "s")
        wait_for(lambda: self.bar_shows(labels[none]), "no matches")

        # Escape closes the bar and gives the keys back to the page.
        self.server.reset()
        run.xdotool("key", "Escape")
        wait_for(lambda: not self.bar_shows(labels[none]), "the find bar to close")
        run.xdotool("type", "z")
        self.server.wait_report("find-key", where=lambda r: r["key"] == "z")
        self.close(run)

    def test_developer_keys_open_nothing_while_debug_is_off(self):
        # Even where the user's settings let GTK's own inspector open from
        # the keyboard.
        # The program's runner gives it this configuration folder.
        settings = os.path.join(self.scratch, "home", "config", "glib-2.0", "settings")
        os.makedirs(settings, exist_ok=True)
        keyfile = os.path.join(settings, "keyfile")
        with open(keyfile, "w", encoding="utf-8") as file:
            file.write("[org/gtk/settings/debug]\nenable-inspector-keybinding=true\n"
                       "inspector-warning=false\n")
        self.addCleanup(os.remove, keyfile)
        os.environ["GSETTINGS_BACKEND"] = "keyfile"
        try:
            run, _ = self.open_page("/e2e/keys/developer")
        finally:
            del os.environ["GSETTINGS_BACKEND"]
        keys = ["F12", "ctrl+shift+i", "ctrl+shift+j", "ctrl+shift+c", "ctrl+u"]
        self.press(run, *keys)
        # Keys are handled in turn: once F5 has reloaded, the others are done.
        self.press(run, "F5")
        self.wait_count("keys-shown", 2)
        self.assertEqual(self.visible_windows(run), {run.window})
        self.close(run)

    def capture_if_asked(self):
        if self.options.screenshot:
            # Once the page is drawn again below the bar, matches marked.
            def marked():
                rows = screen_area(self.xvfb.display, 0, 60, 900, 270)
                return sum(1 for row in rows for r, g, b in row if r > 220 and g > 220 and b < 80)
            wait_for(lambda: marked() > 200, "the matches marked on the page")
            save_screen(self.xvfb.display, self.options.screenshot, crop="900x330+0+0")


def main():
    parser = suite.program_parser(__doc__)
    parser.add_argument("--screenshot", help="where to save a picture of the find bar")
    return suite.main(parser, "browser keys", ("Xvfb", "xdotool", "xwininfo"))


if __name__ == "__main__":
    sys.exit(main())
