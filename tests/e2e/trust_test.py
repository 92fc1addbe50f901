#!/usr/bin/env python3
"""Pages of another host cannot pass for the shell's own pages: the stored
server redirects the main window to a page of another host, which rewrites
its own document so that it reports about:blank, and then asks to store its
own address, through the page functions or the raw channels. The settings
file must stay as it was and the attacker's page must never load. Uses the
Xvfb, test server and program runner of tests/support.

    trust_test.py --corvane build/linux/corvane [unittest args]
"""

import re
import socket
import sys
import urllib.parse

from support import suite
from support.host_proxy import HostProxyServer
from support.linux_program import NOT_ALLOWED, ProgramTestCase


class Takeover(ProgramTestCase):
    scratch_prefix = "corvane-trust-"

    @classmethod
    def make_server(cls):
        return HostProxyServer()

    def attack(self, technique, click=False):
        attacker = self.server.foreign + "/e2e/takeover/" + technique
        self.store(self.server.same + "/redirect?to=" + urllib.parse.quote(attacker, safe=""))
        stored = self.stored()
        run = self.start()
        if click:
            self.server.wait_report("takeover", where=lambda report: report.get("ready"))
            run.xdotool("mousemove", "--window", str(run.window), "640", "400", "click", "1")
        report = self.server.wait_report("takeover", where=lambda report: "outcome" in report)
        return run, stored, report

    def test_a_page_of_another_host_rewritten_to_about_blank_is_refused(self):
        for technique, click in (("frame", False), ("jsframe", False), ("postmessage", False),
                                 ("invoke", False), ("popup", True)):
            with self.subTest(technique):
                self.server.reset()
                run, stored, report = self.attack(technique, click)
                # The rewrite worked: the document says it is about:blank.
                self.assertEqual(report["href"], "about:blank")
                self.assertEqual(report["outcome"], {"rejected": NOT_ALLOWED}, run.log())
                self.assertEqual(self.stored(), stored)
                self.assertEqual(self.server.count_requests("/e2e/probe/taken-" + technique), 0)
                # Named by the host's own record: the page that was loaded.
                self.assertEqual(run.log().count("refused a page call from " + self.server.foreign),
                                 1, run.log())
                self.close(run)


    def test_a_popup_of_another_host_cannot_reach_the_shells_page_over_its_opener(self):
        # The attacker's page opens a popup of its own origin, then sends the
        # main window to an address that fails: the shell's error page, with
        # its key, comes into the popup's opener.
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        self.addCleanup(closed.close)
        run, stored, report = self.attack("reader?closed=%d" % closed.getsockname()[1],
                                          click=True)
        self.assertEqual(report["outcome"], {"blocked": "SecurityError"}, run.log())
        self.assertIn("cannot load a page from http://localhost:%d" % closed.getsockname()[1],
                      run.log())
        self.assertEqual(self.stored(), stored)
        self.close(run)

    def test_an_echo_goes_only_to_the_document_that_sent_the_message(self):
        # The server's page posts as it sends the window to another host; a
        # page of another host floods as it sends the window to the server.
        dropped = re.compile(r"dropped (\d+) echoes and replies: the document that sent the "
                             r"message had gone")
        cases = (("server page leaving", self.server.same, self.server.foreign, ""),
                 ("foreign page flooding", self.server.foreign, self.server.same, "&flood"))
        for case, leaving, arriving, flood in cases:
            with self.subTest(case):
                self.server.reset()
                self.server.holds["/e2e/probe/after-left"] = "left"
                echoes_page = arriving + "/e2e/echoes"
                self.store(self.server.same + "/redirect?to=" + urllib.parse.quote(
                    leaving + "/e2e/leaving?to=" + urllib.parse.quote(echoes_page, safe="") +
                    flood, safe=""))
                run = self.start()
                report = self.server.wait_report("echoes")
                self.assertEqual(report["href"], echoes_page)
                # Its own call's echo, and nothing of the page before.
                self.assertEqual(len(report["echoes"]), 1, report["echoes"][:3])
                self.assertIn('"method":"qvChangeServer"', report["echoes"][0])
                self.close(run)
                counts = [int(found) for found in dropped.findall(run.log())]
                self.assertTrue(counts and sum(counts) >= 1, run.log()[-2000:])
                # One line for a burst, not one for each message.
                self.assertLessEqual(len(counts), 3, counts)


    def test_a_popup_gets_no_page_functions_whatever_its_user_agent(self):
        # The engine gives this host a user agent of its own (a site quirk),
        # in place of the one the program gives its popups.
        popup = self.server.address("accounts.google.com", "/e2e/popupseen")
        for opener in ("", "&noopener"):
            with self.subTest(opener or "with an opener"):
                self.server.reset()
                self.store(self.server.same + "/e2e/popupopen?to=" +
                           urllib.parse.quote(popup, safe="") + opener)
                run = self.start(environment=self.server.proxy_environment())
                self.assertEqual(self.server.wait_report("popupopen")["save"], "function")
                run.xdotool("mousemove", "--window", str(run.window), "300", "300", "click", "1")
                seen = self.server.wait_report("popupseen")["seen"]
                self.assertEqual(seen["host"], "accounts.google.com")
                self.assertEqual(seen["opener"], not opener)
                self.assertEqual({name: seen[name] for name in
                                  ("save", "change", "marker", "channel", "invoke")},
                                 {"save": "undefined", "change": "undefined", "marker": None,
                                  "channel": "undefined", "invoke": "undefined"}, seen["agent"])
                self.close(run)



def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "trust", ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
