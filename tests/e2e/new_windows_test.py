#!/usr/bin/env python3
"""New windows of the real Linux program: popups and the default browser.

A page's window.open opens a popup window of ours, linked to its opener and
without the page functions; a target=_blank link off the server's host goes
to the user's default browser (here a stub that records the address it was
given), one on the server's host to a popup of ours; a page opening windows
in a loop gets no more than POPUP_LIMIT of them. Uses the Xvfb, test server
and program runner of tests/support; every click is a real one from xdotool.

    new_windows_test.py --corvane build/linux/corvane [unittest args]
"""

import json
import os
import re
import subprocess
import sys
import urllib.parse

from support import suite
from support.host_proxy import HostProxyServer
from support.linux_program import ProgramTestCase
from support.settings_text import settings_text
from support.waiting import WAIT, wait_for
from support.x_client import request_close

# Mirrors popupLimit in shell/webkitgtk/new_window_rules.h.
POPUP_LIMIT = 12

REFUSED_FIRST = re.compile(r"refused a new window: ")
REFUSED_MORE = re.compile(r"refused (\d+) more new windows: ")

STUB_BROWSER = """#!/bin/sh
# The default browser of the test runs: records what it was asked to open.
printf '%s\\n' "$*" >> "{record}"
"""

STUB_DESKTOP = """[Desktop Entry]
Type=Application
Name=Corvane test browser
Exec={script} %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
"""

MIMEAPPS = """[Default Applications]
x-scheme-handler/http=corvane-test-browser.desktop
x-scheme-handler/https=corvane-test-browser.desktop
"""


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    os.chmod(path, mode)


class NewWindows(ProgramTestCase):
    scratch_prefix = "corvane-new-windows-"
    forbid_criticals = True

    @classmethod
    def make_server(cls):
        return HostProxyServer()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The program's HOME, XDG_DATA_HOME and XDG_CONFIG_HOME (see
        # support/linux_program.py): the stub is the default browser there.
        home = os.path.join(cls.scratch, "home")
        cls.browser_record = os.path.join(cls.scratch, "browser-addresses.txt")
        script = os.path.join(cls.scratch, "test-browser.sh")
        write(script, STUB_BROWSER.format(record=cls.browser_record), 0o755)
        write(os.path.join(home, "data", "applications", "corvane-test-browser.desktop"),
              STUB_DESKTOP.format(script=script))
        write(os.path.join(home, "config", "mimeapps.list"), MIMEAPPS)

    def setUp(self):
        super().setUp()
        self.forget_browser_addresses()

    def forget_browser_addresses(self):
        if os.path.exists(self.browser_record):
            os.remove(self.browser_record)

    def browser_addresses(self):
        try:
            with open(self.browser_record, encoding="utf-8") as file:
                return file.read().splitlines()
        except FileNotFoundError:
            return []

    def windows(self, run):
        """The program's windows on screen."""
        found = run.xdotool("search", "--onlyvisible", "--pid", str(run.process.pid),
                            "--name", ".", check=False)
        return sorted(int(line) for line in found.split())

    def popups(self, run):
        return [window for window in self.windows(run) if window != run.window]

    def wait_popups(self, run, count):
        """The popups once there are that many."""
        def found():
            popups = self.popups(run)
            return popups if len(popups) == count else None
        return wait_for(found, "%d popup windows" % count)

    def click(self, run, x, y):
        """A real click at a point of the main window."""
        run.xdotool("mousemove", "--window", str(run.window), str(x), str(y), "click", "1")

    def geometry(self, window):
        text = subprocess.run(["xwininfo", "-display", self.xvfb.display, "-id", str(window)],
                              capture_output=True, text=True, timeout=WAIT).stdout
        width = int(re.search(r"Width: (\d+)", text).group(1))
        height = int(re.search(r"Height: (\d+)", text).group(1))
        return width, height

    def title(self, run, window):
        return run.xdotool("getwindowname", str(window), check=False).rstrip("\n")

    def refusals(self, run):
        """How many new windows the log says were refused."""
        log = run.log()
        return len(REFUSED_FIRST.findall(log)) + sum(int(n) for n in REFUSED_MORE.findall(log))

    def test_a_sign_in_popup_talks_with_its_opener_and_closes_itself(self):
        stored = self.server.same + "/e2e/signin"
        self.store(stored)
        run = self.start()
        self.server.wait_report("signin-ready")
        self.click(run, 640, 400)
        self.assertEqual(self.server.wait_report("signin-opened")["opened"], True)

        opener = self.server.wait_report("signin-opener")
        self.assertEqual(opener["origin"], self.server.foreign)
        self.assertEqual(opener["data"]["hello"], "signed in")
        self.assertTrue(opener["fromPopup"])
        provider = self.server.wait_report("signin-provider")
        self.assertEqual(provider["href"], self.server.foreign + "/e2e/signinprovider")
        self.assertEqual(provider["origin"], self.server.same)
        self.assertEqual(provider["data"], {"answer": "welcome",
                                            "nonce": opener["data"]["nonce"]})
        self.assertTrue(provider["fromOpener"])
        # A popup has none of the page functions (WebKit's own handler
        # object is there, but the channel that alone may post to it is not).
        self.assertEqual({name: provider["seen"][name] for name in (
            "save", "change", "marker", "webview", "invoke")},
            {name: "undefined" for name in ("save", "change", "marker", "webview", "invoke")})
        self.assertEqual(self.stored(), settings_text(stored))

        # window.close() took the popup away; the main window stays.
        wait_for(lambda: self.popups(run) == [], "the popup to close")
        self.assertEqual(self.windows(run), [run.window])
        self.close(run)

    def test_a_popup_takes_its_size_and_title_and_closes_alone(self):
        # (label, window.open features, page title, size, window title);
        # the screen is 1280 x 800 and no window manager takes any of it.
        opener_size = (1000, 700)
        cases = [
            ("asked size", "width=480,height=360", "弹出 / Popup", (480, 360), "弹出 / Popup"),
            ("no size: the opener's", "", "", opener_size, "Corvane"),
            ("larger than the screen", "width=3000,height=2000", "<b>&amp;</b>",
             (1280, 800), "<b>&amp;</b>"),
            ("smaller than any page", "width=20,height=10", "tiny", (100, 100), "tiny"),
            # window.open gives the opener nothing back, the popup no opener.
            ("noopener", "noopener,width=480,height=360", "无 / None", (480, 360), "无 / None"),
        ]
        wanted = [{"features": features, "title": title} for _, features, title, _, _ in cases]
        self.store(self.server.same + "/e2e/popupopener?" +
                   urllib.parse.urlencode({"cases": json.dumps(wanted)}))
        run = self.start()
        self.server.wait_report("popup-opener-ready")
        run.xdotool("windowsize", str(run.window), *map(str, opener_size))
        wait_for(lambda: self.geometry(run.window) == opener_size, "the smaller main window")
        for number, (label, _, _, size, title) in enumerate(cases):
            with self.subTest(label):
                self.click(run, 640, 400)
                where = lambda report: report["number"] == number
                opened = self.server.wait_report("popup-opened", where=where)["opened"]
                self.assertEqual(opened, label != "noopener")
                sized = self.server.wait_report("popup-sized", where=where)
                self.assertEqual(sized["hasOpener"], opened)
                # None of the page functions, with an opener or without.
                self.assertEqual(sized["seen"], ["undefined"] * 5)
                popup = self.wait_popups(run, 1)[0]
                # Where the popup's page is from, then its title.
                title = "%s — %s" % (self.server.same, title)
                wait_for(lambda: self.title(run, popup) == title, "the title %r" % title)
                self.assertEqual(self.geometry(popup), size)
                # The close box closes the popup only.
                request_close(self.xvfb.display, popup)
                wait_for(lambda: self.popups(run) == [], "the popup to close")
                self.assertEqual(self.windows(run), [run.window])
        self.close(run)

    def test_a_link_off_the_server_goes_to_the_default_browser(self):
        self.store(self.server.same + "/e2e/popuplinks")
        run = self.start()
        self.server.wait_report("popup-links-ready")
        bands = {"away": 133, "odd": 400, "near": 666}

        # A scheme that could start any program is not handed out.
        self.click(run, 640, bands["odd"])
        wait_for(lambda: 'scheme "corvane-test" is not allowed' in run.log(), "the refusal")

        self.click(run, 640, bands["away"])
        away = self.server.foreign + "/e2e/popupaway?from=link"
        wait_for(lambda: self.browser_addresses() == [away], "the default browser")

        # One on the server's host opens a window of ours, on its own.
        self.click(run, 640, bands["near"])
        near = self.server.wait_report("popup-near")
        self.assertEqual(near["href"], self.server.same + "/e2e/popupnear?from=link")
        self.assertFalse(near["hasOpener"])
        self.assertEqual(near["seen"], {name: "undefined" for name in (
            "save", "change", "marker", "webview", "invoke", "handler")})
        popup = self.wait_popups(run, 1)[0]
        wait_for(lambda: self.title(run, popup) == self.server.same + " — 本站 / Near",
                 "the popup's title")
        self.assertEqual(self.geometry(popup), self.geometry(run.window))

        # Only that one: the other links opened no window of ours and
        # loaded nothing here.
        self.assertEqual(self.windows(run), sorted([run.window, popup]))
        # The page's own click on a link at its start went nowhere either.
        self.assertEqual(self.browser_addresses(), [away])
        for address in ("/e2e/popupaway?from=link", "/e2e/popupaway?from=script"):
            self.assertEqual(self.server.count_requests(address), 0)
        self.close(run)  # with the popup still open

    def test_a_popup_of_another_host_says_where_it_is_from_in_its_title(self):
        # An ad frame of another host fills the server's page; a click on it
        # opens a popup of the ad's host that calls itself the program.
        self.store(self.server.same + "/e2e/popupad")
        run = self.start(environment=self.server.proxy_environment())
        self.assertEqual(self.server.wait_report("popup-ad-ready")["host"], "ads.example")
        self.click(run, 640, 400)
        self.assertEqual(self.server.wait_report("popup-sized")["seen"], ["undefined"] * 5)
        popup = self.wait_popups(run, 1)[0]
        wait_for(lambda: self.title(run, popup) == "http://ads.example — Corvane",
                 "the popup's title to name its origin (it is %r)" % self.title(run, popup))
        self.close(run)

    def test_a_middle_click_or_a_ctrl_click_opens_the_link_in_a_new_window(self):
        self.store(self.server.same + "/e2e/plainlinks")
        run = self.start()
        self.server.wait_report("plain-links-ready")
        # Another host's link: the default browser, as for a target=_blank link.
        run.xdotool("mousemove", "--window", str(run.window), "640", "200")
        run.xdotool("keydown", "ctrl", "click", "1", "keyup", "ctrl")
        away = self.server.foreign + "/e2e/popupaway?from=plain"
        wait_for(lambda: self.browser_addresses() == [away], "the default browser")
        # On the server's host: a window of ours, on its own; the page stays.
        run.xdotool("mousemove", "--window", str(run.window), "640", "600", "click", "2")
        near = self.server.wait_report("popup-near")
        self.assertEqual(near["href"], self.server.same + "/e2e/popupnear?from=plain")
        self.assertFalse(near["hasOpener"])
        popup = self.wait_popups(run, 1)[0]
        self.assertEqual(self.windows(run), sorted([run.window, popup]))
        self.assertEqual(self.server.count_requests("/e2e/popupaway?from=plain"), 0)
        self.assertEqual(self.server.count_requests("/e2e/popupnear?from=plain"), 1)
        self.assertEqual(self.server.count_requests("/e2e/plainlinks"), 1)

        # Ctrl+W closes the popup; in the main window it leaves the window open.
        run.xdotool("windowfocus", "--sync", str(popup))
        run.xdotool("key", "ctrl+w")
        wait_for(lambda: self.popups(run) == [], "the popup to close")
        run.key("ctrl+w")
        run.xdotool("mousemove", "--window", str(run.window), "640", "600", "click", "2")
        self.wait_popups(run, 1)
        wait_for(lambda: self.server.count_requests("/e2e/popupnear?from=plain") == 2,
                 "the link's page in a second popup")
        self.close(run)

    def test_a_link_on_the_servers_host_stays_in_any_spelling_of_the_stored_host(self):
        # The stored address spells the browser's 127.0.0.1 otherwise; the
        # page, at http://127.0.0.1:PORT, links to its own host.
        for spelled in ("0x7f.0.0.1", "2130706433"):
            with self.subTest(spelled):
                self.server.reset()
                self.forget_browser_addresses()
                self.store("http://%s:%d/e2e/popuplinks" % (spelled, self.server.port))
                run = self.start()
                try:
                    self.server.wait_report("popup-links-ready")
                    self.click(run, 640, 666)  # the band of the link to the server's host
                    wait_for(lambda: self.popups(run) or self.browser_addresses(),
                             "a window of ours or the default browser")
                    self.assertEqual(self.browser_addresses(), [])
                    near = self.server.wait_report("popup-near")
                    self.assertEqual(near["href"],
                                     self.server.same + "/e2e/popupnear?from=link")
                    self.wait_popups(run, 1)
                    self.close(run)
                finally:
                    run.kill()  # a failed case leaves no window over the next one

    def test_a_page_opening_windows_in_a_loop_gets_a_bounded_number(self):
        self.store(self.server.same + "/e2e/popupflood")
        run = self.start()
        self.server.wait_report("popup-flood-ready")
        # Clicks land in the main window's corner, clear of the centred popups.
        self.click(run, 100, 100)
        first = self.server.wait_report("popup-flood", where=lambda r: r["round"] == 1)
        self.assertEqual(first["opened"], POPUP_LIMIT)
        self.wait_popups(run, POPUP_LIMIT)
        wait_for(lambda: self.refusals(run) == 100 - POPUP_LIMIT, "the refusals in the log")

        # Still answering: the next flood gets nothing while all are open...
        self.click(run, 100, 100)
        second = self.server.wait_report("popup-flood", where=lambda r: r["round"] == 2)
        self.assertEqual(second["opened"], 0)
        wait_for(lambda: self.refusals(run) == 200 - POPUP_LIMIT, "the refusals in the log")
        # ...and one closed makes room for exactly one.
        request_close(self.xvfb.display, self.popups(run)[0])
        self.wait_popups(run, POPUP_LIMIT - 1)
        self.click(run, 100, 100)
        third = self.server.wait_report("popup-flood", where=lambda r: r["round"] == 3)
        self.assertEqual(third["opened"], 1)
        self.wait_popups(run, POPUP_LIMIT)
        self.assertEqual(len(self.windows(run)), POPUP_LIMIT + 1)
        self.assertNotIn("the web process ended", run.log())
        self.close(run)  # every popup still open


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "new_windows", ("Xvfb", "xdotool", "xwininfo"))


if __name__ == "__main__":
    sys.exit(main())
