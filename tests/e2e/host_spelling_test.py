#!/usr/bin/env python3
"""The server's own pages call in when the stored address spells its host
otherwise than the browser does (full-width digits and letters, as a
Chinese input method types them): the real engine reports the page as
http://127.0.0.1:PORT/..., and the page functions still answer it. Uses the
Xvfb, test server and program runner of tests/support.

    host_spelling_test.py --corvane build/linux/corvane [unittest args]
"""

import sys
import urllib.parse

from support import suite
from support.linux_program import NOT_ALLOWED, ProgramTestCase
from support.settings_text import settings_text


FULL_WIDTH_DIGITS = "１２７．０．０．１"  # 127.0.0.1
FULL_WIDTH_LETTERS = "ｌｏｃａｌｈｏｓｔ"  # localhost


class HostSpelling(ProgramTestCase):
    scratch_prefix = "corvane-spelling-"

    def test_a_full_width_host_is_the_servers_own(self):
        port = self.server.port
        for spelled, browser in ((FULL_WIDTH_DIGITS, "127.0.0.1"),
                                 (FULL_WIDTH_LETTERS, "localhost")):
            with self.subTest(spelled):
                self.server.reset()
                server = "http://%s:%d" % (spelled, port)
                saved = server + "/e2e/spelling/saved"
                # The page saves an address in the same spelling, goes there,
                # and there calls once more.
                self.store(server + "/e2e/spelling/first#" + urllib.parse.quote(saved))
                run = self.start()
                first = self.server.wait_report(
                    "spelling", where=lambda report: report["saved"] == saved)
                self.assertEqual(first["href"], "http://%s:%d/e2e/spelling/first#%s" % (
                    browser, port, urllib.parse.quote(saved)))
                self.assertEqual(first["outcome"], {"resolved": True}, run.log())
                second = self.server.wait_report(
                    "spelling", where=lambda report: report["saved"] == "   ")
                self.assertEqual(second["href"], "http://%s:%d/e2e/spelling/saved" % (browser, port))
                self.assertEqual(second["outcome"], {"resolved": False})
                self.assertEqual(self.stored(), settings_text(saved))
                self.assertNotIn("refused a page call", run.log())
                self.close(run)

    def test_another_host_stays_refused(self):
        # The same server under a name the stored address does not spell.
        server = "http://%s:%d" % (FULL_WIDTH_DIGITS, self.server.port)
        elsewhere = self.server.foreign + "/e2e/spelling/elsewhere"
        self.store(server + "/e2e/spelling/first#" + urllib.parse.quote("go=" + elsewhere))
        stored = self.stored()
        run = self.start()
        report = self.server.wait_report("spelling")
        self.assertEqual(report["href"], elsewhere)
        self.assertEqual(report["outcome"], {"rejected": NOT_ALLOWED})
        self.assertIn("refused a page call from " + self.server.foreign, run.log())
        self.assertEqual(self.stored(), stored)
        self.close(run)


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "host_spelling", ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
