"""The buttons of the Linux window's own pages (the setup, error and
stopped pages), read from the screen, and a loopback port that refuses."""

import socket

from support.display import SCREEN_HEIGHT
from support.linux_program import SETUP_RED
from support.x_client import near, screen_area

# The column down which the buttons are read: inside every button of the
# shell's pages and of the setup page, left of their centred labels.
BUTTON_COLUMN = 440
BUTTON_COLOURS = {"white": ((0xFF, 0xFF, 0xFF), 10), "dark": ((0x23, 0x26, 0x2D), 4),
                  "red": (SETUP_RED, 30)}
def buttons(display):
    """The buttons seen down the column, top to bottom: (colour, middle y)."""
    column = [row[0] for row in screen_area(display, BUTTON_COLUMN, 0, 1,
                                            SCREEN_HEIGHT)]
    found, start, kind = [], 0, None
    for y, colour in enumerate(column + [None]):
        here = None
        if colour is not None:
            here = next((name for name, (wanted, tolerance) in BUTTON_COLOURS.items()
                         if near(colour, wanted, tolerance)), None)
        if here != kind:
            # A button is 42 pixels high; a page's own background runs longer.
            if kind is not None and 30 <= y - start <= 60:
                found.append((kind, (start + y) // 2))
            start, kind = y, here
    return found


def colours(display):
    return [kind for kind, _ in buttons(display)]


def closed_port():
    """A loopback port nothing listens on, held bound so it stays so."""
    holder = socket.socket()
    holder.bind(("127.0.0.1", 0))
    return holder
