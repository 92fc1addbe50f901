"""Talking to the X server as a client: its pixels, and the close request a
window manager sends."""

import ctypes
import os
import subprocess

from support.waiting import WAIT


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as reading pixels needs.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


def xlib():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class XConnection:
    def __init__(self, display):
        self.x11 = xlib()
        self.connection = self.x11.XOpenDisplay(display.encode())
        if not self.connection:
            raise RuntimeError("cannot open " + display)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.x11.XCloseDisplay(self.connection)


def request_close(display, window):
    """Sends WM_DELETE_WINDOW, what a window manager's close button sends."""
    with XConnection(display) as x:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x.x11.XInternAtom(x.connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x.x11.XInternAtom(x.connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x.x11.XSendEvent(x.connection, window, 0, 0, ctypes.byref(event))
        x.x11.XFlush(x.connection)


def screen_area(display, left, top, width, height):
    """The pixels of a part of the screen, as a list of rows of (r, g, b)."""
    with XConnection(display) as x:
        root = x.x11.XDefaultRootWindow(x.connection)
        image = x.x11.XGetImage(x.connection, root, left, top, width, height, 0xFFFFFFFF, 2)
        if not image:
            raise AssertionError("cannot read the screen")
        try:
            info = image.contents  # a view of Xlib's memory: read before it is freed
            # Xvfb at depth 24 keeps 32-bit pixels, blue first.
            if info.bits_per_pixel != 32 or info.red_mask != 0xFF0000:
                raise AssertionError("unexpected screen format")
            stride = info.bytes_per_line
            data = ctypes.string_at(info.data, stride * height)
        finally:
            x.x11.XDestroyImage(image)
    rows = []
    for y in range(height):
        line = data[y * stride:y * stride + width * 4]
        rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, width * 4, 4)])
    return rows


def near(colour, wanted, tolerance):
    """Each channel of colour within tolerance of wanted's."""
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def save_screen(display, path, crop=None):
    """A picture of the screen (or of the crop, WxH+X+Y) at path, for the
    README; its folder is made where missing."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    size = ["-crop", crop] if crop else []
    subprocess.run(["import", "-display", display, "-window", "root", *size, path], check=True,
                   timeout=WAIT)
