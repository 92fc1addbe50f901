#!/usr/bin/env python3
"""Printing a page asks for, in the real Linux program under Xvfb.

A frame of another host (through the test server as the program's proxy)
asks to print as soon as it shows and again on a click in it; a page asks
every 50 ms. What the program shows is read from the X server: the print
dialog is the one window of the run besides the main window.

    printing_test.py --corvane build/linux/corvane [unittest args]
"""

import sys

from support import suite
from support.host_proxy import HostProxyServer
from support.linux_program import ProgramTestCase
from support.waiting import wait_for

IGNORED = "ignored a print a page asked for: "
FRAME_REFUSED = IGNORED + "a frame of another host, with no click in it: http://ads.test"
TOO_SOON = IGNORED + "asked again soon after its dialog was cancelled"


class Printing(ProgramTestCase):
    scratch_prefix = "corvane-printing-"

    def tearDown(self):
        # Criticals only, not warnings: GTK's printer backends behind the
        # print dialog warn that this machine has no D-Bus system bus.
        logs = [run.log() for run in self.runs]
        super().tearDown()
        for log in logs:
            self.assertNotIn("-CRITICAL **", log)

    @classmethod
    def make_server(cls):
        return HostProxyServer()

    def open_page(self, query):
        self.store(self.server.same + "/e2e/printhost?" + query)
        run = self.start(environment=self.server.proxy_environment())
        self.server.wait_report("print-host-shown")
        return run

    def other_windows(self, run):
        # Named ones: GTK also maps a nameless input-only helper window.
        found = run.xdotool("search", "--onlyvisible", "--pid", str(run.process.pid),
                            "--name", ".", check=False)
        return set(int(line) for line in found.split()) - {run.window}

    def wait_dialog(self, run):
        dialogs = wait_for(lambda: self.other_windows(run), "the print dialog")
        self.assertEqual(len(dialogs), 1)
        return dialogs.pop()

    def wait_log(self, run, line):
        wait_for(lambda: line in run.log(), "the log line " + repr(line))

    def test_a_frame_of_another_host_prints_only_after_a_click_in_it(self):
        run = self.open_page("frame=ads.test&how=direct")
        self.server.wait_report("print-frame-asked")
        self.wait_log(run, FRAME_REFUSED)
        self.assertEqual(self.other_windows(run), set())
        # The frame fills the window: a click anywhere is a click in it.
        run.xdotool("mousemove", "--window", str(run.window), "450", "300", "click", "1")
        dialog = self.wait_dialog(run)
        run.xdotool("windowfocus", "--sync", str(dialog))
        run.xdotool("key", "Escape")
        wait_for(lambda: not self.other_windows(run), "the dialog to close")
        self.close(run)

    def test_the_print_dialog_names_itself_and_goes_with_the_page_it_would_print(self):
        run = self.open_page("frame=ads.test&how=direct")
        self.wait_log(run, FRAME_REFUSED)
        run.xdotool("mousemove", "--window", str(run.window), "450", "300", "click", "1")
        dialog = self.wait_dialog(run)
        self.assertEqual(run.xdotool("getwindowname", str(dialog)).strip(), "打印 / Print")
        # A reload while it is up: the page it was brought up for is gone,
        # and the new one, with no click in its frame, brings up none.
        run.xdotool("windowfocus", "--sync", str(run.window))
        run.xdotool("key", "F5")
        wait_for(lambda: len([r for r in self.server.reports
                              if r.get("kind") == "print-host-shown"]) == 2, "the reload")
        wait_for(lambda: not self.other_windows(run), "the dialog to go")
        self.close(run)

    def test_a_frame_printing_through_a_blank_frame_of_its_own_shows_nothing(self):
        run = self.open_page("frame=ads.test&how=borrowed")
        self.server.wait_report("print-frame-asked")
        self.wait_log(run, IGNORED)
        self.assertEqual(self.other_windows(run), set())
        self.close(run)

    def test_the_servers_page_prints_a_receipt_from_a_blank_frame_of_its_own(self):
        run = self.open_page("receipt")
        self.wait_dialog(run)
        self.close(run)

    def test_a_page_printing_again_and_again_is_held_back_and_its_window_still_closes(self):
        run = self.open_page("loop")
        dialog = self.wait_dialog(run)
        run.xdotool("windowfocus", "--sync", str(dialog))
        run.xdotool("key", "Escape")
        self.wait_log(run, TOO_SOON)
        # Once the wait is over the page's next ask shows again; a close of
        # the main window while it is up ends the run.
        self.wait_dialog(run)
        self.close(run)


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "printing", ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
