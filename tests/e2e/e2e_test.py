#!/usr/bin/env python3
"""End-to-end tests of the Linux program on a real WebKitGTK engine.

The first start, the setup page and the bridge between page and program.
Uses the Xvfb, probe server and program runner of tests/support (its own
Xvfb, a loopback server whose probe pages call the page functions and post
what they saw back, the real corvane binary with APPDATA in a temporary
folder): real key events from xdotool, the settings file read back, pixels
read from the X server.

    e2e_test.py --corvane build/linux/corvane [--default-server URL] [unittest args]
"""

import json
import subprocess
import sys
import threading
import time

from support import suite
from support.linux_program import (DROPPED, MISMATCH, NOT_ALLOWED, ProgramTestCase, red_pixels,
                                   shows_setup_page)
from support.settings_text import settings_text
from support.waiting import WAIT, wait_for


class EndToEnd(ProgramTestCase):

    def assertSeesBridge(self, report, href):
        seen = report["seen"]
        self.assertEqual(seen["href"], href)
        self.assertEqual(seen["save"], "function")
        self.assertEqual(seen["change"], "function")
        self.assertEqual(seen["marker"], '{"platform":"linux"}')
        self.assertEqual(seen["invoke"], "function")
        self.assertEqual(seen["postMessage"], "function")
        # A new document numbers its calls from 1.
        self.assertEqual(seen["nextSeq"], 1)
        self.assertEqual(json.loads(report["firstCall"]),
                         {"id": 1, "method": "qvChangeServer", "params": ["x"]})
        self.assertEqual(report["firstOutcome"], {"rejected": MISMATCH})

    def test_first_start_shows_the_setup_page_and_stores_the_typed_address(self):
        if self.options.default_server:
            self.skipTest("this build has a default server, so the first start navigates")
        run = self.start()
        self.assertEqual(run.xdotool("getwindowname", str(run.window)).strip(), "Corvane")
        geometry = subprocess.run(["xwininfo", "-display", self.xvfb.display, "-id",
                                   str(run.window)], capture_output=True, text=True,
                                  timeout=WAIT).stdout
        # 1360 x 860 does not fit the 1280 x 800 screen: capped to it, whole.
        for line in ("Absolute upper-left X:  0", "Absolute upper-left Y:  0",
                     "Width: 1280", "Height: 800"):
            self.assertIn(line, geometry)

        # Set right after the window appears.
        def hints():
            return subprocess.run(["xprop", "-display", self.xvfb.display, "-id",
                                   str(run.window), "WM_NORMAL_HINTS"], capture_output=True,
                                  text=True, timeout=WAIT).stdout
        wait_for(lambda: "program specified minimum size: 960 by 640" in hints(),
                 "the minimum size")
        wait_for(lambda: shows_setup_page(self.xvfb.display), "the setup page")
        self.assertIsNone(self.stored(), "starting writes no settings file")

        # The focus is in the address field from the start.
        run.type("  %s/e2e/probe/typed//?lang=zh#top " % self.server.same)
        run.key("Return")
        report = self.server.wait_report("probe")
        canonical = self.server.same + "/e2e/probe/typed"
        self.assertSeesBridge(report, canonical)
        self.assertEqual(self.stored(), settings_text(canonical))
        self.assertEqual(run.xdotool("getwindowname", str(run.window)).strip(), "Corvane")
        self.close(run)

    def test_a_rejected_address_shows_the_error_line(self):
        if self.options.default_server:
            self.skipTest("this build has a default server, so the first start navigates")
        run = self.start()
        wait_for(lambda: shows_setup_page(self.xvfb.display), "the setup page")
        before = red_pixels(self.xvfb.display)
        run.type("http://my host")
        run.key("Return")
        # The error line is drawn in the same red as the dot above the heading.
        wait_for(lambda: red_pixels(self.xvfb.display) > before + 50, "the error line")
        self.assertIsNone(self.stored())
        self.assertTrue(shows_setup_page(self.xvfb.display))
        self.close(run)

    def test_a_stored_address_is_loaded_unchanged(self):
        address = self.server.same + "/e2e/probe/stored/?from=file#part"
        self.store(address)
        run = self.start()
        report = self.server.wait_report("probe")
        self.assertSeesBridge(report, address)
        self.assertEqual(self.server.count_requests("/e2e/probe/stored/?from=file"), 1)
        self.assertEqual(self.stored(), settings_text(address))

        # A right click opens no menu: no new window appears.
        def windows():
            return subprocess.run(["xwininfo", "-display", self.xvfb.display, "-root",
                                   "-children"], capture_output=True, text=True,
                                  timeout=WAIT).stdout.count("\n")
        before = windows()
        run.xdotool("mousemove", "640", "400", "click", "3")
        time.sleep(1)  # a menu would be mapped by now; nothing to wait for otherwise
        self.assertEqual(windows(), before)
        self.close(run)

    def test_bridge_edge_cases(self):
        self.store(self.server.same + "/e2e/bridge")
        # The next document waits until the old one has its reply, so the
        # reply provably lands in the document that called.
        self.server.holds["/e2e/probe/after"] = "bridge-saved"
        # The page saves an address once its report is answered.
        self.server.gate("bridge")
        run = self.start()
        report = self.server.wait_report("bridge")
        outcomes = {result["label"]: result for result in report["results"]}
        expected = [
            ("change(undefined)", {"rejected": MISMATCH}),
            ("save()", {"rejected": MISMATCH}),
            ("save(a, b)", {"rejected": MISMATCH}),
            ("save(undefined)", {"resolved": False}),
            ("save(5)", {"rejected": "json: cannot store a number in a text"}),
            ("save(true)", {"rejected": "json: cannot store a boolean in a text"}),
            ("save([])", {"rejected": "json: cannot store an array in a text"}),
            ("save({})", {"rejected": "json: cannot store an object in a text"}),
            ("save(blank)", {"resolved": False}),
            ("save(space in host)", {"resolved": False}),
            ("change(x)", {"rejected": MISMATCH}),
            ("unknown method", {"resolved": None}),
            ("bare null", {"resolved": None}),
        ]
        for label, outcome in expected:
            with self.subTest(label):
                result = outcomes[label]
                got = {key: result[key] for key in ("resolved", "rejected") if key in result}
                self.assertEqual(got, outcome)
                if "rejected" in outcome:
                    self.assertEqual(result["type"], "string")
                # The echo of a message comes before its reply.
                events = report["events"]
                self.assertLess(events.index("echo " + result["message"]),
                                events.index("settled " + label))
        # The first two calls take 1 and 2, whichever functions they call;
        # undefined travels as null.
        self.assertEqual(json.loads(report["sent"][0]),
                         {"id": 1, "method": "qvChangeServer", "params": [None]})
        self.assertEqual(json.loads(report["sent"][1]),
                         {"id": 2, "method": "qvSaveServer", "params": []})
        settled = [event for event in report["events"] if event.startswith("settled ")]
        self.assertEqual(settled[:2], ["settled change(undefined)", "settled save()"])
        # Every message comes back unchanged, in order, answered or not.
        self.assertEqual(report["echoes"], report["sent"])
        self.assertEqual(report["sent"][-1], "not json")
        self.assertEqual(run.log().count("invalid RPC message: "), 2, run.log())
        self.assertEqual(self.stored(), settings_text(self.server.same + "/e2e/bridge"))
        self.server.release("bridge")

        # The accepted address: stored, navigated to, and answered with true.
        saved = self.server.wait_report("bridge-saved")
        self.assertEqual(saved["resolved"], True)
        canonical = self.server.same + "/e2e/probe/after"
        self.assertSeesBridge(self.server.wait_report("probe"), canonical)
        self.assertEqual(self.stored(), settings_text(canonical))
        self.close(run)

    def test_change_server_brings_back_the_setup_page_with_the_current_address(self):
        address = self.server.same + "/e2e/change/go"
        self.store(address)
        run = self.start()
        self.server.wait_report("change", where=lambda report: report["visit"] == 1)
        wait_for(lambda: shows_setup_page(self.xvfb.display), "the setup page")
        # The field holds the current address: confirming it goes there again.
        run.key("Return")
        self.server.wait_report("change", where=lambda report: report["visit"] == 2)
        self.assertEqual(self.server.count_requests("/e2e/change/go"), 2)
        self.assertEqual(self.stored(), settings_text(address))
        self.close(run)

    def test_a_call_from_a_foreign_origin_is_refused(self):
        self.store(self.server.same + "/e2e/leave")
        # Leaving, the server's page asks for this page of the server, and
        # the view loads it while the foreign document is still shown.
        loading = threading.Event()
        self.server.holds["/e2e/probe/pending"] = loading
        run = self.start()
        report = self.server.wait_report("foreign")
        self.assertEqual(report["href"], self.server.foreign + "/e2e/foreign")
        self.assertEqual(report["outcomes"], [{"rejected": NOT_ALLOWED}, {"rejected": NOT_ALLOWED}])
        for echo in ({"id": 1, "method": "qvSaveServer",
                      "params": [self.server.foreign + "/e2e/probe/evil"]},
                     {"id": 2, "method": "qvChangeServer", "params": []}):
            self.assertIn(json.dumps(echo, separators=(",", ":")), report["echoes"])
        self.assertIn("refused a page call from " + self.server.foreign, run.log())

        # The sender is the calling document, not the address the view is
        # loading: calls made well after that load began are refused too.
        requested = self.server.wait_request("/e2e/probe/pending")
        first = self.server.wait_report(
            "foreign-later", where=lambda report: report["afterRequests"] >= requested)
        for number in range(first["number"], first["number"] + 4):
            later = self.server.wait_report("foreign-later",
                                            where=lambda report: report["number"] == number)
            self.assertEqual(later["outcome"], {"rejected": NOT_ALLOWED})
        self.assertEqual(self.stored(), settings_text(self.server.same + "/e2e/probe/pending"))
        loading.set()
        self.server.wait_report("probe")
        self.close(run)

    def test_a_message_from_an_iframe_is_dropped(self):
        stored = settings_text(self.server.same + "/e2e/framed")
        self.store(self.server.same + "/e2e/framed")
        run = self.start()
        frame = self.server.wait_report("frame")
        # The frame gets none of the page functions.
        self.assertEqual(frame["save"], "undefined")
        self.assertEqual(frame["webview"], "undefined")
        self.assertEqual(frame["invoke"], "undefined")
        report = self.server.wait_report("framed")
        self.assertEqual(report["outcome"], {"rejected": MISMATCH})
        # Only the top document's own call came back.
        self.assertEqual(len(report["echoes"]), 1)
        self.assertEqual(json.loads(report["echoes"][0])["method"], "qvChangeServer")
        self.assertEqual(run.log().count(DROPPED), frame["posted"], run.log())
        self.assertEqual(self.stored(), stored)
        self.close(run)

    def test_the_drawing_path_follows_the_renderer_unless_the_variable_forces_it(self):
        def drawing_lines(run):
            return [line for line in run.log().splitlines() if " drawing: " in line]

        # Xvfb's only OpenGL is Mesa's software rasteriser.
        cases = ((None, r'drawing: software renderer "(llvmpipe|softpipe)[^"]*": '
                        r'without GL compositing$'),
                 ("on", r"drawing: CORVANE_COMPOSITING=on, renderer not asked: GL compositing "
                        r"\(the engine's default\)$"),
                 ("off", r"drawing: CORVANE_COMPOSITING=off, renderer not asked: "
                         r"without GL compositing$"))
        for value, expected in cases:
            with self.subTest(CORVANE_COMPOSITING=value):
                run = self.start(environment={"CORVANE_COMPOSITING": value})
                wait_for(lambda: shows_setup_page(self.xvfb.display), "the setup page")
                lines = drawing_lines(run)
                self.assertEqual(len(lines), 1, run.log())
                self.assertRegex(lines[0], expected)
                self.close(run)


def main():
    return suite.main(suite.program_parser(__doc__), "e2e", ("Xvfb", "xdotool", "xwininfo", "xprop"))


if __name__ == "__main__":
    sys.exit(main())
