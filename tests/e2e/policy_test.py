#!/usr/bin/env python3
"""The administrator's policy file on Linux, end to end.

CORVANE_POLICY_FILE names the file on a machine without /etc/corvane/policy.json.
Without the lock its server is the address for a user with nothing stored;
with it, the policy's server wins over the stored one, the page functions
change nothing and the setup page is never shown. A file that cannot be
read or is not a policy is logged and ignored.

    policy_test.py --corvane build/linux/corvane [unittest args]
"""

import json
import os
import sys

from support import suite
from support.linux_program import ProgramTestCase, web_processes
from support.shell_page_buttons import closed_port, colours
from support.waiting import WAIT, wait_for

LOCKED_SAVE = "the administrator set the server: qvSaveServer stores nothing"
LOCKED_CHANGE = "the administrator set the server: the setup page is not shown"


class PolicyFile(ProgramTestCase):

    def start_with_policy(self, text, *arguments):
        path = os.path.join(self.appdata, "policy.json")
        if text is not None:
            with open(path, "w", encoding="utf-8") as file:
                file.write(text if isinstance(text, str) else json.dumps(text))
        return self.start(*arguments, environment={"CORVANE_POLICY_FILE": path}), path

    def opens(self, run, path):
        """The run loads path first, then is closed."""
        self.server.wait_request(path)
        self.close(run)
        self.assertEqual([p for p in self.server.requests if p.startswith("/e2e/")], [path],
                         run.log())

    def test_a_policy_server_without_the_lock_is_the_default(self):
        policy = {"server": self.server.same + "/e2e/probe/policy/"}
        with self.subTest("nothing stored: the policy's server, in canonical form"):
            run, _ = self.start_with_policy(policy)
            self.opens(run, "/e2e/probe/policy")
            self.assertIsNone(self.stored())
        self.server.reset()
        with self.subTest("the user's stored address wins"):
            self.store(self.server.same + "/e2e/probe/mine")
            run, _ = self.start_with_policy(dict(policy, lockServer=False))
            self.opens(run, "/e2e/probe/mine")

    def test_with_the_lock_the_policy_wins_and_nothing_changes_it(self):
        self.store(self.server.same + "/e2e/probe/mine")
        before = self.stored()
        run, _ = self.start_with_policy(
            {"server": self.server.same + "/e2e/locked", "lockServer": True})
        report = self.server.wait_report("locked")
        self.assertEqual(report["saved"], {"resolved": False})
        self.assertEqual(report["changed"], {"resolved": None})
        self.close(run)
        self.assertEqual(self.server.count_requests("/e2e/probe/moved"), 0)
        self.assertEqual(self.server.count_requests("/e2e/probe/mine"), 0)
        self.assertEqual(self.stored(), before)
        self.assertEqual(run.log().count(LOCKED_SAVE), 1, run.log())
        self.assertEqual(run.log().count(LOCKED_CHANGE), 1, run.log())

    def test_with_the_lock_change_server_only_says_the_administrator_set_it(self):
        self.store(self.server.same + "/e2e/probe/mine")
        before = self.stored()
        run, _ = self.start_with_policy(
            {"server": self.server.same + "/e2e/probe/policy", "lockServer": True},
            "--change-server")
        # The message box is the window found; no browser was made.
        self.assertEqual(web_processes(run.process.pid), [])
        run.xdotool("windowfocus", "--sync", str(run.window))
        run.xdotool("key", "Return")  # its OK button
        self.assertEqual(run.process.wait(WAIT), 0)
        self.assertEqual(run.log().count(LOCKED_CHANGE), 1, run.log())
        self.assertEqual(self.server.requests, [])
        self.assertEqual(self.stored(), before)

    def test_with_the_lock_the_error_page_offers_only_retry(self):
        refused = closed_port()
        self.addCleanup(refused.close)
        address = "http://127.0.0.1:%d/app" % refused.getsockname()[1]
        run, _ = self.start_with_policy({"server": address, "lockServer": True})
        # Retry, without Change server below it.
        wait_for(lambda: colours(self.xvfb.display) == ["white"], "the error page with Retry only")
        self.close(run)

    def test_a_policy_that_cannot_be_used_is_logged_and_ignored(self):
        mine = self.server.same + "/e2e/probe/mine"
        locked = '{"server": "%s/e2e/probe/policy", "lockServer": true' % self.server.same
        cases = [
            ("cut short", locked, "is ignored: not well-formed JSON: "),
            ("lockServer not a boolean",
             '{"server": "%s/e2e/probe/policy", "lockServer": "yes"}' % self.server.same,
             'is ignored: "lockServer" is not true or false'),
            ("a folder in its place", "folder", "cannot be read and is ignored"),
            ("a rejected address", {"server": "http://bad host", "lockServer": True},
             "the administrator's server address is not valid and is ignored: "
             '"http://bad host"'),
        ]
        for label, text, said in cases:
            with self.subTest(label):
                self.server.reset()
                self.store(mine)
                folder = os.path.join(self.appdata, "policy.json")
                if text == "folder":
                    os.remove(folder)
                    os.mkdir(folder)
                    text = None
                run, _ = self.start_with_policy(text)
                self.opens(run, "/e2e/probe/mine")
                self.assertEqual(run.log().count(said), 1, run.log())
                if os.path.isdir(folder):
                    os.rmdir(folder)


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "e2e_policy", ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
