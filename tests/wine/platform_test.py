#!/usr/bin/env python3
"""The core's Windows primitives under Wine, through platform_check.exe.

Settings saves (two copies racing, leftovers of ended saves, a folder in
the way of the old temporary name, the file's attributes kept, a symbolic
link followed) and the host comparison of page calls by the system's IDN
conversion. One Wine prefix for all cases; each case has its own APPDATA.
Wine keeps no Unix permission bits of a Windows file (its access rules are
Windows ones), so those are checked on Linux only.

    platform_test.py --build BUILD_WINDOWS --source SOURCE_DIR [TEST_NAME...]
"""

import json
import os
import subprocess
import sys
import tempfile

from support import suite
from support.settings_text import settings_text
from support.suite import Case
from support.wine_session import WineSession, started, windows_path

FILE_ATTRIBUTE_READONLY = 0x01
FILE_ATTRIBUTE_HIDDEN = 0x02
FILE_ATTRIBUTE_SYSTEM = 0x04
FILE_ATTRIBUTE_ARCHIVE = 0x20


class PlatformUnderWineTest(Case):
    @classmethod
    def setUpClass(cls):
        cls.program = os.path.join(cls.options.build, "tests", "wine", "platform_check.exe")
        if not os.path.isfile(cls.program):
            raise AssertionError(f"{cls.program} is missing: run `make build-windows`")
        cls.session = started(WineSession())

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.appdata = tempfile.mkdtemp(prefix="case-", dir=self.session.folder)
        self.folder = os.path.join(self.appdata, "CorvaneApp")

    def check(self, *arguments, timeout=300):
        """Runs platform_check.exe; its report."""
        env = dict(self.session.env, CORVANE_CHECK_APPDATA=windows_path(self.appdata))
        done = subprocess.run(["wine", self.program, *arguments], env=env, capture_output=True,
                              timeout=timeout)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        lines = [line for line in done.stdout.decode("utf-8").splitlines()
                 if line.startswith(("{", "["))]
        self.assertTrue(lines, done.stdout)
        return json.loads(lines[-1])  # the copies it starts may report first

    def settings(self):
        with open(os.path.join(self.folder, "config.json"), encoding="utf-8") as f:
            return f.read()

    def others(self, *expected):
        return sorted(set(os.listdir(self.folder)) - {"config.json", *expected})

    def test_two_copies_saving_at_once_never_mix_their_files(self):
        # Fewer rounds than on Linux: each starts a Wine process.
        result = self.check("race", "100", "50", timeout=580)
        self.assertEqual((result["failedStarts"], result["invalid"], result["strayRounds"]),
                         (0, 0, 0), result)

    def test_leftovers_of_ended_saves_go_and_saves_in_progress_stay(self):
        result = self.check("leftovers")
        self.assertEqual(result["server"], "http://192.0.2.8")
        self.assertEqual(result["left"], [result["running"]])

    def test_a_folder_named_like_the_old_temporary_file_does_not_stop_saves(self):
        os.makedirs(os.path.join(self.folder, "config.json.tmp"))
        self.check("saves", "1", "http://192.0.2.7")
        self.assertEqual(self.settings(), settings_text("http://192.0.2.7"))
        self.assertTrue(os.path.isdir(os.path.join(self.folder, "config.json.tmp")))
        self.assertEqual(self.others("config.json.tmp"), [])

    def test_the_saved_file_keeps_its_attributes(self):
        for wanted in (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
                       FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_ARCHIVE):
            with self.subTest(attributes=wanted):
                result = self.check("attributes", str(wanted))
                self.assertEqual(result["before"] & wanted, wanted, "Wine did not set them")
                self.assertEqual(result["after"], result["before"])
                self.assertEqual(result["server"], "http://192.0.2.8")
                self.assertEqual(result["left"], [])

    def test_a_symbolic_link_is_followed_and_its_target_replaced(self):
        os.makedirs(self.folder)
        target = os.path.join(self.appdata, "real.json")
        with open(target, "w", encoding="utf-8") as f:
            f.write(settings_text("http://192.0.2.7"))
        link = os.path.join(self.folder, "config.json")
        os.symlink(target, link)
        self.check("saves", "1", "http://192.0.2.8")
        self.assertTrue(os.path.islink(link))
        with open(target, encoding="utf-8") as f:
            self.assertEqual(f.read(), settings_text("http://192.0.2.8"))
        self.assertEqual(self.others(), [])

    def test_page_hosts_compared_in_the_browsers_spelling(self):
        rows = [
            ("http://CAFÉ.example", "http://xn--caf-dma.example/", True),
            ("http://Ａlpha.example", "http://alpha.example/", True),
            ("http://alpha。example", "http://alpha.example/", True),
            ("https://127.1:8000", "https://127.0.0.1:8000/", True),
            ("http://0x7f.0.0.1", "http://127.0.0.1/", True),
            ("http://192.0.2.007", "http://192.0.2.7/", True),
            ("http://[0:0::1]:8080", "http://[::1]:8080/", True),
            ("http://１２７．０．０．１:8000", "http://127.0.0.1:8000/", True),
            ("https://BÜCHER.example", "https://xn--bcher-kva.example/", True),
            ("https://中文.example", "https://xn--fiq228c.example/", True),
            ("https://alpha.example", "https://evil.example/", False),
            ("https://alpha.example", "https://alpha.example.evil.example/", False),
            ("http://127.1", "http://127.0.0.2/", False),
            ("http://alpha／evil.example", "http://alpha/evil.example", False),
        ]
        table = os.path.join(self.appdata, "hosts.txt")
        with open(table, "w", encoding="utf-8") as f:
            f.write("".join(f"{server}\t{page}\n" for server, page, _ in rows))
        answers = self.check("hosts", windows_path(table))
        self.assertEqual(len(answers), len(rows))
        for (server, page, allowed), answer in zip(rows, answers):
            with self.subTest(server=server, page=page):
                self.assertEqual(answer, allowed)


def main():
    return suite.main(suite.wine_parser(__doc__), "wine_platform")


if __name__ == "__main__":
    sys.exit(main())
