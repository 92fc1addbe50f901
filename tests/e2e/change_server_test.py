#!/usr/bin/env python3
"""The way back to the setup page on Linux, end to end.

The desktop entry's action starts the program with --change-server: the
window opens on the setup page filled with the stored address instead of
loading it, and confirming it stores and loads the (same or a new)
address. A server page's button that calls qvChangeServer() brings the
setup page from the keyboard, and stays there. Any other argument is
refused with the usage line and status 2, before anything is created or
read.

    change_server_test.py --corvane build/linux/corvane [unittest args]
"""

import os
import shlex
import subprocess
import sys
import tempfile

from support import suite
from support.linux_program import (ProgramTestCase, program_environment, run_to_end,
                                   shows_setup_page)
from support.session_bus import SessionBus
from support.settings_text import settings_text
from support.waiting import WAIT, wait_for

DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                             "resources", "corvane.desktop")
USAGE = "用法 / Usage: corvane [--change-server]\n"


def desktop_action_arguments(name):
    """The arguments the desktop entry's action passes to the program."""
    group = None
    with open(DESKTOP_ENTRY, encoding="utf-8") as entry:
        for line in entry.read().splitlines():
            if line.startswith("["):
                group = line
            elif group == "[Desktop Action %s]" % name and line.startswith("Exec="):
                command = shlex.split(line[len("Exec="):])
                assert command[0] == "corvane", command
                return command[1:]
    raise AssertionError("the desktop entry has no action " + name)


class ChangeServerAtStart(ProgramTestCase):

    def start_on_the_setup_page(self, address):
        self.store(address)
        before = self.stored()
        run = self.start(*desktop_action_arguments("change-server"))
        wait_for(lambda: shows_setup_page(self.xvfb.display), "the setup page")
        # The address was not loaded, and nothing was written.
        self.assertEqual(self.server.count_requests(address[len(self.server.same):]), 0)
        self.assertEqual(self.stored(), before)
        return run

    def test_confirming_the_stored_address_loads_it_again(self):
        address = self.server.same + "/e2e/probe/stored"
        run = self.start_on_the_setup_page(address)
        # The field holds the stored address, and the focus is in it.
        run.key("Return")
        self.server.wait_request("/e2e/probe/stored")
        report = self.server.wait_report("probe")
        self.assertEqual(report["seen"]["change"], "function")
        self.assertEqual(self.stored(), settings_text(address))
        self.close(run)

    def test_a_new_address_typed_over_it_is_stored_and_loaded(self):
        run = self.start_on_the_setup_page("https://retired.invalid/app")
        run.key("ctrl+a")
        run.type(self.server.same + "/e2e/probe/moved")
        run.key("Return")
        self.server.wait_request("/e2e/probe/moved")
        self.assertEqual(self.stored(), settings_text(self.server.same + "/e2e/probe/moved"))
        self.close(run)


class ChangeServerFromThePage(ProgramTestCase):

    def test_enter_on_a_change_server_button_leaves_the_setup_page_up(self):
        path = "/e2e/changebutton"
        self.store(self.server.same + path)
        run = self.start()
        self.server.wait_report("changebutton-shown")
        run.xdotool("windowfocus", "--sync", str(run.window))
        # The press clicks the button; its release comes once the setup
        # page, whose field has the focus, is up.
        run.xdotool("keydown", "Return")
        try:
            wait_for(lambda: shows_setup_page(self.xvfb.display), "the setup page")
        finally:
            run.xdotool("keyup", "Return")
        # The setup page still takes the keyboard: a press and release of
        # its own connect, to the text now in the field.
        run.xdotool("key", "End")
        run.type("/typed")
        run.key("Return")
        self.server.wait_request(path + "/typed")
        self.assertEqual(self.server.count_requests(path), 1, "the release connected back")
        self.close(run)


class LaterStarts(ProgramTestCase):
    """Runs on a session bus of the suite's own, as in a desktop session."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.bus = SessionBus()

    @classmethod
    def tearDownClass(cls):
        cls.bus.stop()
        super().tearDownClass()

    def environment(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.bus.address}

    def later_start(self, *arguments):
        env = program_environment(self.xvfb.display, self.appdata, self.scratch,
                                  self.environment())
        return run_to_end(self.options.corvane, env, arguments)

    def corvane_windows(self, run):
        return [int(window) for window in run.xdotool(
            "search", "--onlyvisible", "--name", "^Corvane$", check=False).split()]

    def test_a_later_start_hands_over_to_the_running_program(self):
        self.store(self.server.same + "/e2e/probe/running")
        run = self.start(environment=self.environment())
        self.server.wait_report("probe")
        self.assertFalse(shows_setup_page(self.xvfb.display))

        # A plain start: it ends at once, and the one window stays the only one.
        status, log = self.later_start()
        self.assertEqual(status, 0, log)
        self.assertEqual(self.corvane_windows(run), [run.window])
        # The desktop entry's action: the running window shows the setup page.
        status, log = self.later_start(*desktop_action_arguments("change-server"))
        self.assertEqual(status, 0, log)
        wait_for(lambda: shows_setup_page(self.xvfb.display), "the setup page")
        self.assertEqual(self.corvane_windows(run), [run.window])
        self.assertEqual(self.server.count_requests("/e2e/probe/running"), 1)
        self.close(run)


class OtherArguments(suite.Case):

    def test_get_the_usage_line_and_status_2(self):
        for arguments in (["--help"], ["--change-server", "extra"], ["https://alpha.example"],
                          ["--change-server", "--change-server"], ["-change-server"]):
            with self.subTest(arguments=arguments), tempfile.TemporaryDirectory() as appdata:
                # No display: the refusal comes before any window.
                env = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
                env["APPDATA"] = appdata
                done = subprocess.run([self.options.corvane] + arguments, env=env,
                                      capture_output=True, timeout=WAIT)
                self.assertEqual((done.returncode, done.stdout.decode(), done.stderr.decode()),
                                 (2, "", USAGE))
                self.assertEqual(os.listdir(appdata), [], "nothing is created")


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "change server", ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
