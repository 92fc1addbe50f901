#!/usr/bin/env python3
"""The web content sandbox of the Linux program, end to end.

WebKit's web process runs inside bubblewrap: in namespaces of its own, with
a view of the file system that leaves out the user's files. A page served by
the test server tries to read a file outside the sandbox by every way a page
has, and the driver checks from /proc that the web process cannot even see
it. Without a working bubblewrap the program says so and ends. Uses the
Xvfb, test server and program runner of tests/support.

    sandbox_test.py --corvane build/linux/corvane [unittest args]
"""

import os
import stat
import sys

from support import suite
from support.linux_program import ProgramTestCase, web_processes
from support.waiting import WAIT, wait_for

SANDBOX_FAILED = "cannot start the web content sandbox: "


def namespace(pid, kind):
    return os.readlink("/proc/%d/ns/%s" % (pid, kind))


class Sandbox(ProgramTestCase):

    def test_the_web_process_is_confined(self):
        # A file of the user's, outside anything the sandbox lets in.
        secret = os.path.join(self.appdata, "secret.txt")
        with open(secret, "w", encoding="utf-8") as file:
            file.write("the user's own words")
        self.store(self.server.same + "/e2e/sandboxprobe?file=" + secret)
        run = self.start()
        report = self.server.wait_report("sandbox")
        self.assertEqual(report["outcomes"],
                         {"fetch": "refused", "request": "refused", "frame": "refused"})

        pages = wait_for(lambda: web_processes(run.process.pid), "the web process")
        for page in pages:
            # Namespaces of its own: it sees no other process, no network but
            # its own loopback, and its own mounts.
            for kind in ("pid", "net", "mnt", "uts"):
                with self.subTest(kind):
                    self.assertNotEqual(namespace(page, kind), namespace(run.process.pid, kind))
            # Its view of the file system holds neither that file nor the
            # settings file (of the data folder it sees only what WebKit
            # binds in for media keys).
            for path in (secret, self.settings_file):
                self.assertTrue(os.path.exists(path))
                self.assertFalse(os.path.exists("/proc/%d/root%s" % (page, path)), path)
        self.close(run)

    def test_without_a_working_sandbox_the_program_says_so_and_ends(self):
        if os.geteuid() != 0:
            self.skipTest("hiding bwrap needs a mount namespace, which needs root")
        broken = os.path.join(self.appdata, "broken-bwrap")
        with open(broken, "w", encoding="ascii") as file:
            file.write("#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\n"
                       "exit 1\n")
        not_there = os.path.join(self.appdata, "no-bwrap")
        with open(not_there, "w", encoding="ascii") as file:
            file.write("")
        os.chmod(broken, stat.S_IRWXU)
        os.chmod(not_there, 0o644)
        cases = [
            ("bwrap cannot make namespaces", broken,
             "bwrap cannot make the sandbox: bwrap: No permissions to create new namespace"),
            ("bwrap is missing", not_there, "/usr/bin/bwrap is missing"),
        ]
        program = self.options.corvane
        for label, stand_in, said in cases:
            with self.subTest(label):
                # The program runs in a mount namespace of its own in which the
                # stand-in takes the place of /usr/bin/bwrap.
                wrapper = os.path.join(self.appdata, "without-sandbox")
                with open(wrapper, "w", encoding="ascii") as file:
                    file.write("#!/bin/sh\nexec unshare -m --propagation private sh -c "
                               "'mount --bind \"$0\" /usr/bin/bwrap && exec \"$1\"' '%s' '%s'\n"
                               % (stand_in, program))
                os.chmod(wrapper, stat.S_IRWXU)
                run = self.start(program=wrapper)  # the message box is the window found
                self.assertEqual(web_processes(run.process.pid), [])
                run.xdotool("windowfocus", "--sync", str(run.window))
                run.xdotool("key", "Return")  # its OK button
                self.assertEqual(run.process.wait(WAIT), 1)
                self.assertEqual(run.log().count(SANDBOX_FAILED), 1, run.log())
                self.assertIn(SANDBOX_FAILED + said, run.log())
                self.assertFalse(os.path.exists(self.data_folder + "/webview/cookies.sqlite"))


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "e2e_sandbox", ("Xvfb", "xdotool", "unshare"))


if __name__ == "__main__":
    sys.exit(main())
