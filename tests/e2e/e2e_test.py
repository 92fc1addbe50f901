#!/usr/bin/env python3
"""End-to-end tests of the Linux program on a real WebKitGTK engine.

Starts its own Xvfb and a loopback test server whose probe pages call the
page functions and post what they saw back to it, then drives the real
corvane binary with APPDATA in a temporary folder: real key events from
xdotool, the settings file read back, pixels read from the X server.

    e2e_test.py --corvane build/linux/corvane [--default-server URL] [unittest args]
"""

import argparse
import ctypes
import http.server
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800
WAIT = 30.0  # seconds any single step may take on a busy machine
SETUP_BACKGROUND = (0x15, 0x17, 0x1C)
SETUP_RED = (0xE8, 0x45, 0x3C)
INVALID_ADDRESS = "地址格式不正确 / Invalid address"
MISMATCH = "function arguments mismatch"
NOT_ALLOWED = "not allowed from this page"
DROPPED = "dropped a web message that did not come from the top-level document"

options = None  # command-line options, set in main()


def wait_for(condition, what, timeout=WAIT):
    """Polls condition until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


def die_with_parent():
    """Run in a child before exec: it is killed when this driver dies, however."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL, 0, 0, 0)  # PR_SET_PDEATHSIG


def python_with_gi():
    """An interpreter that has GObject introspection: this one, or Debian's."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if subprocess.run([candidate, "-c", "import gi"], capture_output=True).returncode == 0:
            return candidate
    raise RuntimeError("no Python with python3-gi (scripts/setup.sh installs it)")


def start_session_bus(environment=None):
    """A private D-Bus session bus: its daemon and its address. The services
    it starts get the environment given (added to this one)."""
    daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True,
        preexec_fn=die_with_parent, text=True, env=dict(os.environ, **(environment or {})))
    address = daemon.stdout.readline().strip()
    daemon.stdout.close()
    if not address:
        stop_process(daemon)
        raise RuntimeError("dbus-daemon did not start")
    return daemon, address


def stop_process(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(WAIT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def settings_text(address):
    return '{\n  "server": ' + json.dumps(address) + "\n}"


class Xvfb:
    """A private X server on a display number it picks itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                self.stop()
                raise RuntimeError("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                self.stop()
                raise RuntimeError("Xvfb ended at start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class ProbeServer:
    """Serves pages/<name>.html under /e2e/<name>/... and collects reports."""

    def __init__(self):
        self.lock = threading.Condition()
        self.reports = []
        self.requests = []
        self.holds = {}  # path -> report kind or event its response waits for
        self.gates = {}  # report kind -> event the answer to that report waits for
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), self.handler_class())
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.same = "http://127.0.0.1:%d" % self.port
        # Same server, another host name: a foreign origin for the sender check.
        self.foreign = "http://localhost:%d" % self.port
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def handler_class(self):
        """A request handler serving this server's pages and reports, for
        this server and for others that front it."""
        probe = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                probe.handle_get(self)

            def do_POST(self):
                probe.handle_post(self)

        return Handler

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(WAIT)

    def reset(self):
        with self.lock:
            self.reports.clear()
            self.requests.clear()
            for hold in self.holds.values():
                if isinstance(hold, threading.Event):
                    hold.set()
            self.holds.clear()
            for gate in self.gates.values():
                gate.set()
            self.gates.clear()

    def handle_get(self, request):
        path = urllib.parse.urlsplit(request.path).path
        with self.lock:
            self.requests.append(request.path)
            self.lock.notify_all()
            hold = self.holds.get(path)
        if path == "/redirect":
            # An open redirect, as many real servers have one.
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(request.path).query)
            request.send_response(302)
            request.send_header("Location", query.get("to", ["/"])[0])
            request.send_header("Content-Length", "0")
            request.end_headers()
            return
        parts = path.split("/")
        name = parts[2] if len(parts) > 2 and parts[1] == "e2e" else ""
        page = os.path.join(PAGES, name + ".html")
        if not name.isalnum() or not os.path.isfile(page):
            request.send_error(404)
            return
        if isinstance(hold, threading.Event):
            hold.wait(WAIT)
        elif hold:
            self.wait_report(hold, timeout=WAIT, required=False)
        with open(page, encoding="utf-8") as file:
            body = file.read().replace("{{SAME}}", self.same).replace("{{FOREIGN}}", self.foreign)
        data = body.encode("utf-8")
        request.send_response(200)
        request.send_header("Content-Type", "text/html; charset=utf-8")
        request.send_header("Cache-Control", "no-store")
        request.send_header("Content-Length", str(len(data)))
        request.end_headers()
        request.wfile.write(data)

    def handle_post(self, request):
        length = int(request.headers.get("Content-Length", "0"))
        body = request.rfile.read(length)
        try:
            report = json.loads(body.decode("utf-8"))
        except ValueError:
            report = {"kind": "unreadable", "body": body.decode("utf-8", "replace")}
        with self.lock:
            report["afterRequests"] = len(self.requests)
            self.reports.append(report)
            self.lock.notify_all()
            gate = self.gates.get(report.get("kind"))
        if gate:
            gate.wait(WAIT)
        request.send_response(204)
        request.end_headers()

    def wait_report(self, kind, timeout=WAIT, required=True, where=None):
        """The first report of that kind (and matching where), waiting for it."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                for report in self.reports:
                    if report.get("kind") == kind and (where is None or where(report)):
                        return report
                left = deadline - time.monotonic()
                if left <= 0:
                    if required:
                        raise AssertionError("no %r report; got %r after requests %r" % (kind, self.reports, self.requests))
                    return None
                self.lock.wait(left)

    def gate(self, kind):
        """The page that sends a report of that kind waits for release(kind)."""
        with self.lock:
            self.gates[kind] = threading.Event()

    def release(self, kind):
        with self.lock:
            gate = self.gates.get(kind)
        if gate:
            gate.set()

    def wait_request(self, path, timeout=WAIT):
        """How many requests had come when the one for path came."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while path not in self.requests:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no request for %s; got %r" % (path, self.requests))
                self.lock.wait(left)
            return self.requests.index(path) + 1

    def count_requests(self, path):
        with self.lock:
            return sum(1 for seen in self.requests if seen == path)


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


class Corvane:
    """One run of the program with its own data folder."""

    def __init__(self, display, appdata, scratch, arguments=(), environment=None):
        self.display = display
        self.appdata = appdata
        self.log_path = os.path.join(appdata, "stderr.log")
        # Every run keeps WebKit's web process sandbox: its override is dropped.
        env = {key: value for key, value in os.environ.items()
               if key not in ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS",
                              "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS")}
        home = os.path.join(scratch, "home")
        env.update(DISPLAY=display, APPDATA=appdata, HOME=home, GDK_BACKEND="x11",
                   NO_AT_BRIDGE="1", XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
        # What a suite adds (None: the variable is left out).
        for key, value in (environment or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([options.corvane] + list(arguments), env=env, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log, start_new_session=True,
                                            preexec_fn=die_with_parent)
        self.window = wait_for(self.find_window, "the Corvane window")

    def find_window(self):
        if self.process.poll() is not None:
            raise AssertionError("corvane ended at start:\n" + self.log())
        found = self.xdotool("search", "--onlyvisible", "--pid", str(self.process.pid),
                             "--name", "^Corvane$", check=False)
        lines = found.split()
        return int(lines[0]) if lines else None

    def xdotool(self, *args, check=True):
        done = subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True, timeout=WAIT)
        if check and done.returncode != 0:
            raise AssertionError("xdotool %s: %s" % (" ".join(args), done.stderr))
        return done.stdout

    def type(self, text):
        self.xdotool("windowfocus", "--sync", str(self.window))
        self.xdotool("type", "--delay", "20", "--", text)

    def key(self, name):
        self.xdotool("windowfocus", "--sync", str(self.window))
        self.xdotool("key", name)

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as file:
            return file.read()

    def close(self):
        """Closes the window as a window manager would; the exit status."""
        if self.process.poll() is None:
            request_close(self.display, self.window)
        try:
            return self.process.wait(WAIT)
        finally:
            self.kill()

    def kill(self):
        # The whole group: the web and network processes of WebKit too.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        if self.process.poll() is None:
            self.process.wait(WAIT)


WEB_PROCESS = "WebKitWebProces"  # the engine's web process, as /proc names it (15 bytes)


def descendants(pid):
    found = []
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return found
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as file:
                children = [int(child) for child in file.read().split()]
        except FileNotFoundError:
            continue
        for child in children:
            found.append(child)
            found.extend(descendants(child))
    return found


def web_processes(pid):
    """The engine's web processes of one run, however deep inside their sandbox."""
    found = []
    for child in descendants(pid):
        try:
            with open("/proc/%d/comm" % child) as file:
                if file.read().strip() == WEB_PROCESS:
                    found.append(child)
        except FileNotFoundError:
            pass
    return found


def near(colour, wanted, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def red_pixels(display):
    # The middle of the window, where the setup page's form stands.
    rows = screen_area(display, 380, 200, 520, 400)
    return sum(1 for row in rows for colour in row if near(colour, SETUP_RED, 40))


def shows_setup_page(display):
    # The setup page's dark background, seen at both upper corners.
    return all(near(screen_area(display, x, 5, 1, 1)[0][0], SETUP_BACKGROUND, 2)
               for x in (5, SCREEN_WIDTH - 5))


class ProgramTestCase(unittest.TestCase):
    """One Xvfb and one test server for a suite; a fresh APPDATA per test,
    and every program started by a test killed after it."""

    scratch_prefix = "corvane-e2e-"
    # A suite that sets it fails a test whose program logged a GTK or GLib
    # critical: a widget used wrongly, even when nothing else shows it.
    forbid_criticals = False

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix=cls.scratch_prefix)
        cls.xvfb = Xvfb()
        cls.server = ProbeServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.xvfb.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.server.reset()
        self.appdata = tempfile.mkdtemp(dir=self.scratch)
        self.data_folder = os.path.join(self.appdata, "CorvaneApp")
        self.settings_file = os.path.join(self.data_folder, "config.json")
        self.runs = []

    def tearDown(self):
        logs = []
        for run in self.runs:
            run.kill()
            logs.append(run.log())
        shutil.rmtree(self.appdata, ignore_errors=True)
        if self.forbid_criticals:
            for log in logs:
                self.assertNotIn("-CRITICAL **", log)

    def store(self, address):
        os.makedirs(self.data_folder, exist_ok=True)
        with open(self.settings_file, "w", encoding="utf-8", newline="") as file:
            file.write(settings_text(address))

    def stored(self):
        try:
            with open(self.settings_file, encoding="utf-8", newline="") as file:
                return file.read()
        except FileNotFoundError:
            return None

    def start(self, *arguments, environment=None):
        run = Corvane(self.xvfb.display, self.appdata, self.scratch, arguments, environment)
        self.runs.append(run)
        return run

    def close(self, run):
        self.assertEqual(run.close(), 0, run.log())


class EndToEnd(ProgramTestCase):

    def assertSeesBridge(self, report, href):
        seen = report["seen"]
        self.assertEqual(seen["href"], href)
        self.assertEqual(seen["save"], "function")
        self.assertEqual(seen["change"], "function")
        self.assertEqual(seen["marker"], '{"platform":"linux"}')
        self.assertEqual(seen["invoke"], "function")
        self.assertEqual(seen["postMessage"], "function")
        # A new document numbers its calls from 1.
        self.assertEqual(seen["nextSeq"], 1)
        self.assertEqual(json.loads(report["firstCall"]),
                         {"id": 1, "method": "qvChangeServer", "params": ["x"]})
        self.assertEqual(report["firstOutcome"], {"rejected": MISMATCH})

    def test_first_start_shows_the_setup_page_and_stores_the_typed_address(self):
        if options.default_server:
            self.skipTest("this build has a default server, so the first start navigates")
        run = self.start()
        self.assertEqual(run.xdotool("getwindowname", str(run.window)).strip(), "Corvane")
        geometry = subprocess.run(["xwininfo", "-display", self.xvfb.display, "-id",
                                   str(run.window)], capture_output=True, text=True,
                                  timeout=WAIT).stdout
        # 1360 x 860 does not fit the 1280 x 800 screen: capped to it, whole.
        for line in ("Absolute upper-left X:  0", "Absolute upper-left Y:  0",
                     "Width: 1280", "Height: 800"):
            self.assertIn(line, geometry)

        # Set right after the window appears.
        def hints():
            return subprocess.run(["xprop", "-display", self.xvfb.display, "-id",
                                   str(run.window), "WM_NORMAL_HINTS"], capture_output=True,
                                  text=True, timeout=WAIT).stdout
        wait_for(lambda: "program specified minimum size: 960 by 640" in hints(),
                 "the minimum size")
        wait_for(lambda: shows_setup_page(self.xvfb.display), "the setup page")
        self.assertIsNone(self.stored(), "starting writes no settings file")

        # The focus is in the address field from the start.
        run.type("  %s/e2e/probe/typed//?lang=zh#top " % self.server.same)
        run.key("Return")
        report = self.server.wait_report("probe")
        canonical = self.server.same + "/e2e/probe/typed"
        self.assertSeesBridge(report, canonical)
        self.assertEqual(self.stored(), settings_text(canonical))
        self.assertEqual(run.xdotool("getwindowname", str(run.window)).strip(), "Corvane")
        self.close(run)

    def test_a_rejected_address_shows_the_error_line(self):
        if options.default_server:
            self.skipTest("this build has a default server, so the first start navigates")
        run = self.start()
        wait_for(lambda: shows_setup_page(self.xvfb.display), "the setup page")
        before = red_pixels(self.xvfb.display)
        run.type("http://my host")
        run.key("Return")
        # The error line is drawn in the same red as the dot above the heading.
        wait_for(lambda: red_pixels(self.xvfb.display) > before + 50, "the error line")
        self.assertIsNone(self.stored())
        self.assertTrue(shows_setup_page(self.xvfb.display))
        self.close(run)

    def test_a_stored_address_is_loaded_unchanged(self):
        address = self.server.same + "/e2e/probe/stored/?from=file#part"
        self.store(address)
        run = self.start()
        report = self.server.wait_report("probe")
        self.assertSeesBridge(report, address)
        self.assertEqual(self.server.count_requests("/e2e/probe/stored/?from=file"), 1)
        self.assertEqual(self.stored(), settings_text(address))

        # A right click opens no menu: no new window appears.
        def windows():
            return subprocess.run(["xwininfo", "-display", self.xvfb.display, "-root",
                                   "-children"], capture_output=True, text=True,
                                  timeout=WAIT).stdout.count("\n")
        before = windows()
        run.xdotool("mousemove", "640", "400", "click", "3")
        time.sleep(1)  # a menu would be mapped by now; nothing to wait for otherwise
        self.assertEqual(windows(), before)
        self.close(run)

    def test_bridge_edge_cases(self):
        self.store(self.server.same + "/e2e/bridge")
        # The next document waits until the old one has its reply, so the
        # reply provably lands in the document that called.
        self.server.holds["/e2e/probe/after"] = "bridge-saved"
        # The page saves an address once its report is answered.
        self.server.gate("bridge")
        run = self.start()
        report = self.server.wait_report("bridge")
        outcomes = {result["label"]: result for result in report["results"]}
        expected = [
            ("change(undefined)", {"rejected": MISMATCH}),
            ("save()", {"rejected": MISMATCH}),
            ("save(a, b)", {"rejected": MISMATCH}),
            ("save(undefined)", {"resolved": False}),
            ("save(5)", {"rejected": "json: cannot store a number in a text"}),
            ("save(true)", {"rejected": "json: cannot store a boolean in a text"}),
            ("save([])", {"rejected": "json: cannot store an array in a text"}),
            ("save({})", {"rejected": "json: cannot store an object in a text"}),
            ("save(blank)", {"resolved": False}),
            ("save(space in host)", {"resolved": False}),
            ("change(x)", {"rejected": MISMATCH}),
            ("unknown method", {"resolved": None}),
            ("bare null", {"resolved": None}),
        ]
        for label, outcome in expected:
            with self.subTest(label):
                result = outcomes[label]
                got = {key: result[key] for key in ("resolved", "rejected") if key in result}
                self.assertEqual(got, outcome)
                if "rejected" in outcome:
                    self.assertEqual(result["type"], "string")
                # The echo of a message comes before its reply.
                events = report["events"]
                self.assertLess(events.index("echo " + result["message"]),
                                events.index("settled " + label))
        # The first two calls take 1 and 2, whichever functions they call;
        # undefined travels as null.
        self.assertEqual(json.loads(report["sent"][0]),
                         {"id": 1, "method": "qvChangeServer", "params": [None]})
        self.assertEqual(json.loads(report["sent"][1]),
                         {"id": 2, "method": "qvSaveServer", "params": []})
        settled = [event for event in report["events"] if event.startswith("settled ")]
        self.assertEqual(settled[:2], ["settled change(undefined)", "settled save()"])
        # Every message comes back unchanged, in order, answered or not.
        self.assertEqual(report["echoes"], report["sent"])
        self.assertEqual(report["sent"][-1], "not json")
        self.assertEqual(run.log().count("invalid RPC message: "), 2, run.log())
        self.assertEqual(self.stored(), settings_text(self.server.same + "/e2e/bridge"))
        self.server.release("bridge")

        # The accepted address: stored, navigated to, and answered with true.
        saved = self.server.wait_report("bridge-saved")
        self.assertEqual(saved["resolved"], True)
        canonical = self.server.same + "/e2e/probe/after"
        self.assertSeesBridge(self.server.wait_report("probe"), canonical)
        self.assertEqual(self.stored(), settings_text(canonical))
        self.close(run)

    def test_change_server_brings_back_the_setup_page_with_the_current_address(self):
        address = self.server.same + "/e2e/change/go"
        self.store(address)
        run = self.start()
        self.server.wait_report("change", where=lambda report: report["visit"] == 1)
        wait_for(lambda: shows_setup_page(self.xvfb.display), "the setup page")
        # The field holds the current address: confirming it goes there again.
        run.key("Return")
        self.server.wait_report("change", where=lambda report: report["visit"] == 2)
        self.assertEqual(self.server.count_requests("/e2e/change/go"), 2)
        self.assertEqual(self.stored(), settings_text(address))
        self.close(run)

    def test_a_call_from_a_foreign_origin_is_refused(self):
        self.store(self.server.same + "/e2e/leave")
        # Leaving, the server's page asks for this page of the server, and
        # the view loads it while the foreign document is still shown.
        loading = threading.Event()
        self.server.holds["/e2e/probe/pending"] = loading
        run = self.start()
        report = self.server.wait_report("foreign")
        self.assertEqual(report["href"], self.server.foreign + "/e2e/foreign")
        self.assertEqual(report["outcomes"], [{"rejected": NOT_ALLOWED}, {"rejected": NOT_ALLOWED}])
        for echo in ({"id": 1, "method": "qvSaveServer",
                      "params": [self.server.foreign + "/e2e/probe/evil"]},
                     {"id": 2, "method": "qvChangeServer", "params": []}):
            self.assertIn(json.dumps(echo, separators=(",", ":")), report["echoes"])
        self.assertIn("refused a page call from " + self.server.foreign, run.log())

        # The sender is the calling document, not the address the view is
        # loading: calls made well after that load began are refused too.
        requested = self.server.wait_request("/e2e/probe/pending")
        first = self.server.wait_report(
            "foreign-later", where=lambda report: report["afterRequests"] >= requested)
        for number in range(first["number"], first["number"] + 4):
            later = self.server.wait_report("foreign-later",
                                            where=lambda report: report["number"] == number)
            self.assertEqual(later["outcome"], {"rejected": NOT_ALLOWED})
        self.assertEqual(self.stored(), settings_text(self.server.same + "/e2e/probe/pending"))
        loading.set()
        self.server.wait_report("probe")
        self.close(run)

    def test_a_message_from_an_iframe_is_dropped(self):
        stored = settings_text(self.server.same + "/e2e/framed")
        self.store(self.server.same + "/e2e/framed")
        run = self.start()
        frame = self.server.wait_report("frame")
        # The frame gets none of the page functions.
        self.assertEqual(frame["save"], "undefined")
        self.assertEqual(frame["webview"], "undefined")
        self.assertEqual(frame["invoke"], "undefined")
        report = self.server.wait_report("framed")
        self.assertEqual(report["outcome"], {"rejected": MISMATCH})
        # Only the top document's own call came back.
        self.assertEqual(len(report["echoes"]), 1)
        self.assertEqual(json.loads(report["echoes"][0])["method"], "qvChangeServer")
        self.assertEqual(run.log().count(DROPPED), frame["posted"], run.log())
        self.assertEqual(self.stored(), stored)
        self.close(run)


def program_parser(doc):
    """The command line of a suite: the program to test, and what it adds."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--corvane", required=True, help="the program to test")
    return parser


def program_options(parser):
    """Reads the command line; the program runner takes the path from here."""
    global options
    options, rest = parser.parse_known_args()
    options.corvane = os.path.abspath(options.corvane)
    if not hasattr(options, "default_server"):
        options.default_server = ""
    return options, rest


def main():
    parser = program_parser(__doc__)
    parser.add_argument("--default-server", default="", help="the build's default server")
    _, rest = program_options(parser)
    return run_suite("e2e", ("Xvfb", "xdotool", "xwininfo", "xprop"), rest)


def run_suite(name, tools, rest):
    """Runs this module's or the caller's tests once the tools are there."""
    for tool in tools:
        if shutil.which(tool) is None:
            print("%s: %s is missing (scripts/setup.sh installs it)" % (name, tool),
                  file=sys.stderr)
            return 1
    program = unittest.main(module="__main__", argv=[sys.argv[0], "-v"] + rest, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
