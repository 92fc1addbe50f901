#!/usr/bin/env python3
"""The Linux window fits the screen, end to end.

On an Xvfb of 1920 x 1080, with the display scale at 2 (GDK_SCALE=2, the
GTK pixel two screen pixels wide) the shell's 1360 x 860 would be 2720 x
1720 screen pixels: the window must still be shown whole, its minimum size
must fit the screen, and it must be able to grow to the whole screen. At
scale 1 it is 1360 x 860, centred.

    screen_fit_test.py --corvane build/linux/corvane [unittest args]
"""

import os
import re
import subprocess
import sys

from support import suite
from support.linux_program import ProgramTestCase
from support.waiting import WAIT, wait_for

WIDTH, HEIGHT = 1920, 1080


def x_tool(display, *args):
    return subprocess.run(list(args[:1]) + ["-display", display] + list(args[1:]),
                          capture_output=True, text=True, timeout=WAIT).stdout


def geometry(display, window):
    """Left, top, width and height of a window in screen pixels."""
    info = x_tool(display, "xwininfo", "-id", str(window))
    values = [re.search(label + r":\s+(-?\d+)", info) for label in
              ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    return tuple(int(value.group(1)) for value in values) if all(values) else None


def size_hints(display, window):
    """The minimum and maximum size hints, each (width, height) or None."""
    hints = x_tool(display, "xprop", "-id", str(window), "WM_NORMAL_HINTS")
    found = {}
    for kind in ("minimum", "maximum"):
        match = re.search(r"program specified %s size: (\d+) by (\d+)" % kind, hints)
        found[kind] = (int(match.group(1)), int(match.group(2))) if match else None
    return found


class ScreenFit(ProgramTestCase):
    scratch_prefix = "corvane-fit-"
    screen = (WIDTH, HEIGHT)

    def start_at_scale(self, scale):
        self.store(self.server.same + "/e2e/probe/fit")
        os.environ["GDK_SCALE"] = str(scale)
        try:
            run = self.start()
        finally:
            del os.environ["GDK_SCALE"]
        self.server.wait_report("probe")
        return run

    def test_at_scale_2_the_window_is_whole_and_can_fill_the_screen(self):
        run = self.start_at_scale(2)
        display = self.xvfb.display

        def inside():
            box = geometry(display, run.window)
            return box if box and box[0] >= 0 and box[1] >= 0 and box[0] + box[2] <= WIDTH \
                and box[1] + box[3] <= HEIGHT else None
        left, top, width, height = wait_for(inside, "the window inside the screen")
        self.assertGreater(width * height, 0)

        # The minimum is set once the window is up; it fits the screen.
        minimum = wait_for(lambda: size_hints(display, run.window)["minimum"],
                           "the minimum size hint")
        self.assertLessEqual(minimum[0], WIDTH)
        self.assertLessEqual(minimum[1], HEIGHT)
        # GTK's 960 x 640 minimum, at scale 2, capped to four fifths of the
        # screen: room for a frame and panels.
        self.assertEqual(minimum, (1536, 864))
        maximum = size_hints(display, run.window)["maximum"]
        self.assertTrue(maximum is None or (maximum[0] >= WIDTH and maximum[1] >= HEIGHT),
                        maximum)

        # Made smaller and then as large as the screen, it is.
        run.xdotool("windowsize", "--sync", str(run.window), "1600", "900")
        wait_for(lambda: geometry(display, run.window)[2:] == (1600, 900), "a smaller window")
        run.xdotool("windowmove", "--sync", str(run.window), "0", "0")
        run.xdotool("windowsize", "--sync", str(run.window), str(WIDTH), str(HEIGHT))
        wait_for(lambda: geometry(display, run.window) == (0, 0, WIDTH, HEIGHT),
                 "the window to fill the screen")
        self.close(run)

    def test_at_scale_1_the_window_has_its_size_centred(self):
        run = self.start_at_scale(1)
        display = self.xvfb.display
        wait_for(lambda: geometry(display, run.window) == (280, 110, 1360, 860),
                 "1360 x 860 at (280, 110)")
        wait_for(lambda: size_hints(display, run.window)["minimum"] == (960, 640),
                 "the minimum size of 960 x 640")
        self.close(run)


def main():
    parser = suite.program_parser(__doc__)
    return suite.main(parser, "screen fit", ("Xvfb", "xdotool", "xwininfo", "xprop"))


if __name__ == "__main__":
    sys.exit(main())
