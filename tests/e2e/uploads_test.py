#!/usr/bin/env python3
"""Choosing a file to upload in the real Linux program.

A page's file field opens the file chooser over the window; the driver types
the file's path into it at once, as a user who knows where the file is
does, with real keys from xdotool, and the page reports the name and text of
the file it got. Uses the Xvfb, test server and program runner of
tests/support.

    uploads_test.py --corvane build/linux/corvane [unittest args]
"""

import os
import sys

from support import suite
from support.linux_program import ProgramTestCase
from support.waiting import wait_for


# The field of pages/upload.html, by where its middle is on the screen.
FIELD = (224, 54)


class Uploads(ProgramTestCase):
    scratch_prefix = "corvane-uploads-"
    forbid_criticals = True

    def setUp(self):
        super().setUp()
        self.chosen = os.path.join(self.appdata, "quarterly report.txt")
        with open(self.chosen, "w", encoding="utf-8") as file:
            file.write("figures of the quarter\n")

    def chooser(self, run):
        """The program's window that is not the main window, once it is there."""
        def found():
            windows = run.xdotool("search", "--all", "--onlyvisible", "--pid",
                                  str(run.process.pid), "--name", ".", check=False).split()
            others = [int(window) for window in windows if int(window) != run.window]
            return others[0] if others else None
        return wait_for(found, "the file chooser")

    def test_a_path_typed_at_once_into_the_chooser_is_the_file_the_page_gets(self):
        cases = [
            # label, keys before the path
            ("the path typed at once", None),
            ("the location field opened first", "ctrl+l"),
        ]
        for label, first in cases:
            with self.subTest(label):
                self.server.reset()
                self.store(self.server.same + "/e2e/upload")
                run = self.start()
                try:
                    self.server.wait_report("upload-ready")
                    run.xdotool("mousemove", *map(str, FIELD), "click", "1")
                    chooser = self.chooser(run)
                    run.xdotool("windowfocus", "--sync", str(chooser))
                    if first:
                        run.xdotool("key", first)
                    run.xdotool("type", "--delay", "20", "--", self.chosen)
                    run.xdotool("key", "Return")
                    report = self.server.wait_report("upload-chosen")
                    self.assertEqual((report["name"], report["text"]),
                                     ("quarterly report.txt", "figures of the quarter\n"))
                    wait_for(lambda: run.xdotool(
                        "search", "--all", "--onlyvisible", "--pid", str(run.process.pid),
                        "--name", ".", check=False).split() == [str(run.window)],
                        "the chooser to close")
                    self.assertEqual(run.close(), 0, run.log())
                finally:
                    run.kill()


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "uploads", ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
