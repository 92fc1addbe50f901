#!/usr/bin/env python3
"""The Linux window under a window manager (openbox), end to end.

F11 takes the window to full screen and back, as the window manager sees
it (_NET_WM_STATE_FULLSCREEN); a later start of the program brings the
running window to the front (_NET_ACTIVE_WINDOW) and ends; at display
scale 2 the minimum size leaves room for the window manager's frame.

    window_manager_test.py --corvane build/linux/corvane [unittest args]
"""

import os
import re
import subprocess
import sys

from support import suite
from support.linux_program import ProgramTestCase, program_environment, run_to_end
from support.processes import die_with_parent, stop_process
from support.session_bus import SessionBus
from support.waiting import WAIT, wait_for

WIDTH, HEIGHT = 1920, 1080


class WindowManager(ProgramTestCase):
    scratch_prefix = "corvane-wm-"
    screen = (WIDTH, HEIGHT)
    forbid_criticals = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        env = dict(os.environ, DISPLAY=cls.xvfb.display, HOME=os.path.join(cls.scratch, "wm"))
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        cls.bus = SessionBus()
        cls.openbox = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True, preexec_fn=die_with_parent)
        wait_for(lambda: "window id #" in cls.root_property("_NET_SUPPORTING_WM_CHECK"),
                 "openbox to manage the screen")

    @classmethod
    def tearDownClass(cls):
        stop_process(cls.openbox)
        cls.bus.stop()
        super().tearDownClass()

    @classmethod
    def root_property(cls, name):
        return cls.property_of("-root", name)

    @classmethod
    def property_of(cls, window, name):
        where = ["-root"] if window == "-root" else ["-id", str(window)]
        return subprocess.run(["xprop", "-display", cls.xvfb.display] + where + [name],
                              capture_output=True, text=True, timeout=WAIT).stdout

    def numbers(self, window, name):
        return [int(value) for value in re.findall(r"-?\d+", self.property_of(window, name)
                                                   .split("=", 1)[-1])]

    def active_window(self):
        found = re.search(r"window id # (0x[0-9a-f]+)", self.root_property("_NET_ACTIVE_WINDOW"))
        return int(found.group(1), 16) if found else None

    def environment(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.bus.address}

    def open_window(self, environment=None):
        self.store(self.server.same + "/e2e/probe/managed")
        run = self.start(environment=dict(self.environment(), **(environment or {})))
        self.server.wait_report("probe")
        wait_for(lambda: self.active_window() == run.window, "the window to be active")
        return run

    def full_screen(self, run):
        return "_NET_WM_STATE_FULLSCREEN" in self.property_of(run.window, "_NET_WM_STATE")

    def test_f11_takes_the_window_to_full_screen_and_back(self):
        run = self.open_window()
        for full in (True, False, True):
            with self.subTest(full=full):
                run.key("F11")
                wait_for(lambda: self.full_screen(run) == full,
                         "full screen" if full else "the window out of full screen")
        self.close(run)

    def test_a_page_that_keeps_f11_cannot_hold_the_window_in_full_screen(self):
        self.store(self.server.same + "/e2e/keys/one?keep=F11")
        run = self.start(environment=self.environment())
        self.server.wait_report("keys-shown")
        # Full screen from the find bar, which has the keyboard instead of
        # the page; Escape gives the keyboard back to the page.
        run.key("ctrl+f")
        run.key("F11")
        wait_for(lambda: self.full_screen(run), "full screen")
        run.key("Escape")
        run.key("F11")
        wait_for(lambda: not self.full_screen(run), "the window out of full screen")
        self.close(run)

    def test_a_later_start_brings_the_running_window_to_the_front(self):
        run = self.open_window()
        other = subprocess.Popen(["xmessage", "-display", self.xvfb.display, "in front"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 preexec_fn=die_with_parent)
        try:
            wait_for(lambda: self.active_window() not in (None, run.window),
                     "another window in front")
            env = program_environment(self.xvfb.display, self.appdata, self.scratch,
                                      self.environment())
            status, log = run_to_end(self.options.corvane, env)
            self.assertEqual(status, 0, log)
            wait_for(lambda: self.active_window() == run.window, "the window in front again")
        finally:
            stop_process(other)
        self.close(run)


    def test_at_scale_2_the_minimum_size_leaves_room_for_the_frame(self):
        run = self.open_window({"GDK_SCALE": "2"})
        # The work area openbox gives (no panels here: the whole screen).
        area = self.numbers("-root", "_NET_WORKAREA")[:4]
        frame = wait_for(lambda: self.numbers(run.window, "_NET_FRAME_EXTENTS"),
                         "the frame's extents")
        left, right, top, bottom = frame
        hints = self.property_of(run.window, "WM_NORMAL_HINTS")
        minimum = [int(value) for value in re.search(
            r"program specified minimum size: (\d+) by (\d+)", hints).groups()]
        self.assertLessEqual(minimum[0] + left + right, area[2], (minimum, frame, area))
        self.assertLessEqual(minimum[1] + top + bottom, area[3], (minimum, frame, area))
        # Room is left beside the frame too: a panel of a real desktop.
        self.assertLess(minimum[1] + top + bottom, area[3] - 100, (minimum, frame, area))
        self.close(run)


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "window manager", ("Xvfb", "xdotool", "xprop", "openbox",
                                                  "xmessage", "dbus-daemon"))


if __name__ == "__main__":
    sys.exit(main())
