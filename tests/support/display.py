"""A private X server (Xvfb) on a display number it picks itself."""

from support.processes import start_announcing, stop_process
from support.waiting import WAIT

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800


class Xvfb:
    """Started at construction and ready once constructed: Xvfb names its
    display on -displayfd only when it accepts clients, and a server that
    names none within the deadline is stopped and reported."""

    def __init__(self, width=SCREEN_WIDTH, height=SCREEN_HEIGHT, timeout=WAIT, env=None):
        self.width, self.height = width, height
        # -noreset: the screen stays as it is between one client and the next.
        self.process, number = start_announcing(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"], "Xvfb", timeout, env=env)
        self.display = ":" + number

    def stop(self):
        stop_process(self.process, 10)
