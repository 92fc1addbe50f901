#!/usr/bin/env python3
"""HTTP sign-in (Basic and Digest, of a server and of a proxy) in the real
Linux program.

The test server asks for a name and a password the way a server or a proxy
does (401 or 407 with its challenge); the driver answers the program's
sign-in dialog as a user does, from the keyboard alone: the name, Tab, the
password, Enter, with no click. The page behind the sign-in reports that it
was reached. Uses the Xvfb, test server and program runner of tests/support.

    sign_in_test.py --corvane build/linux/corvane [unittest args]
"""

import contextlib
import os
import sys

from support import accessibility, suite
from support.linux_program import ProgramTestCase
from support.sign_in_server import PASSWORD, PROXIED_HOST, SIGN_IN_TITLE, USER, AuthServer
from support.waiting import wait_for

OTHER_SITE = "页面中的另一个网站要求登录，不是你的服务器。\nAnother site inside this page asks, not your server."

@contextlib.contextmanager
def environment(values):
    """The program started meanwhile gets these variables too."""
    before = {key: os.environ.get(key) for key in values}
    os.environ.update(values)
    try:
        yield
    finally:
        for key, value in before.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value


class SignIn(ProgramTestCase):
    scratch_prefix = "corvane-sign-in-"
    forbid_criticals = True

    @classmethod
    def make_server(cls):
        return AuthServer()

    def sign_in_dialog(self, run, other_than=None):
        def found():
            if run.process.poll() is not None:
                raise AssertionError("the program ended:\n" + run.log())
            windows = run.xdotool("search", "--all", "--onlyvisible", "--pid",
                                  str(run.process.pid), "--name", "^%s$" % SIGN_IN_TITLE,
                                  check=False).split()
            windows = [int(window) for window in windows if int(window) != other_than]
            return windows[0] if windows else None
        return wait_for(found, "the sign-in dialog")

    def answer(self, run, name, password):
        """The name, Tab, the password and Enter, into whatever has the keyboard."""
        run.xdotool("type", "--delay", "20", "--", name)
        run.xdotool("key", "Tab")
        run.xdotool("type", "--delay", "20", "--", password)
        run.xdotool("key", "Return")

    def test_the_keyboard_alone_signs_in(self):
        proxy = self.server.proxy_environment()
        cases = [
            # label, address, environment, the answers in turn, then the report
            ("Basic", self.server.same + "/auth/basic/page", {},
             [(USER, PASSWORD)], "httpauth-ok"),
            ("Digest", self.server.same + "/auth/digest/page", {},
             [(USER, PASSWORD)], "httpauth-ok"),
            ("a proxy", "http://%s/e2e/httpauth" % PROXIED_HOST, proxy,
             [(USER, PASSWORD)], "httpauth-ok"),
            ("a wrong password asks again", self.server.same + "/auth/basic/again", {},
             [(USER, "wrong"), (USER, PASSWORD)], "httpauth-ok"),
            ("Escape leaves the server's refusal", self.server.same + "/auth/basic/no", {},
             [None], "httpauth-refused"),
        ]
        for label, address, variables, answers, outcome in cases:
            with self.subTest(label):
                self.server.reset()
                self.store(address)
                with environment(variables):
                    run = self.start()
                try:
                    dialog = None
                    for answer in answers:
                        dialog = self.sign_in_dialog(run, other_than=dialog)
                        if answer is None:
                            run.xdotool("key", "Escape")
                        else:
                            self.answer(run, *answer)
                    report = self.server.wait_report(outcome)
                    self.assertTrue(report["href"].startswith(address.split("/auth/")[0]),
                                    report)
                    self.assertEqual(run.close(), 0, run.log())
                finally:
                    run.kill()

    def start_with_frames(self, hosts, bus=None):
        """The server's page with a frame behind sign-in for each host; with
        an accessibility bus, in a run whose dialogs are read from it."""
        self.store(self.server.same + "/e2e/signinframes?hosts=" + ",".join(hosts))
        environment = dict(self.server.proxy_environment(), **(bus.environment if bus else {}))
        run = self.start(environment=environment)
        self.server.wait_report("signin-frames-shown")
        return run

    def sign_in_dialogs(self, run):
        return run.xdotool("search", "--all", "--onlyvisible", "--pid", str(run.process.pid),
                           "--name", "^%s$" % SIGN_IN_TITLE, check=False).split()

    def shown_dialogs(self, bus, run):
        """The texts of each sign-in dialog on the screen."""
        return [[node["name"] for node in accessibility.nodes([dialog]) if node["role"] == "label"]
                for dialog in accessibility.showing(bus.tree(run.process.pid), "dialog")
                if dialog["name"] == SIGN_IN_TITLE]

    def test_a_frame_of_a_long_host_is_named_by_its_end(self):
        bus = accessibility.AccessibilityBus()
        self.addCleanup(bus.stop)
        host = ("erp.corp.example.com." + "a" * 60 + "." + "verify" * 8 + ".attacker.test")
        run = self.start_with_frames([host], bus)
        texts = wait_for(lambda: (self.shown_dialogs(bus, run) or [None])[0], "the sign-in dialog")
        heading = [text for text in texts if "asks you to sign in" in text]
        self.assertEqual(len(heading), 1, texts)
        self.assertIn("verify.attacker.test asks you to sign in.", heading[0])
        self.assertNotIn("erp.corp", heading[0])
        self.assertTrue(any(text.startswith(OTHER_SITE) for text in texts), texts)
        self.assertEqual(run.close(), 0, run.log())

    def test_dialogs_of_one_window_come_one_at_a_time(self):
        hosts = ["one.test", "two.test", "three.test"]
        run = self.start_with_frames(hosts)
        for answered in range(1, len(hosts) + 1):
            dialogs = wait_for(lambda: self.sign_in_dialogs(run), "a sign-in dialog")
            self.assertEqual(len(dialogs), 1, "dialogs at once")
            run.xdotool("windowfocus", "--sync", dialogs[0])
            run.xdotool("key", "Escape")
            # Escape answers the one shown: its frame, one frame, gets the
            # server's refusal.
            wait_for(lambda: len(self.refused()) >= answered, "refusal %d" % answered)
            self.assertEqual(len(self.refused()), answered)
        self.assertEqual(sorted(self.refused()),
                         sorted("http://%s/auth/basic/frame" % host for host in hosts))
        self.assertEqual(self.sign_in_dialogs(run), [])
        self.assertEqual(run.close(), 0, run.log())

    def test_closing_the_window_with_questions_waiting_ends_the_run(self):
        run = self.start_with_frames(["one.test", "two.test", "three.test"])
        wait_for(lambda: self.sign_in_dialogs(run), "a sign-in dialog")
        self.assertEqual(run.close(), 0, run.log())

    def refused(self):
        with self.server.lock:
            return [r["href"] for r in self.server.reports if r["kind"] == "httpauth-refused"]


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "sign_in", ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
