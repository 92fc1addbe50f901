"""The real Linux program under test: one run of it with its own data
folder, what it shows, and the test case that gives every suite under
tests/e2e one Xvfb and one probe server, a fresh APPDATA per test and every
program a test started killed after it."""

import os
import re
import shutil
import signal
import subprocess
import tempfile

from support.display import SCREEN_HEIGHT, SCREEN_WIDTH, Xvfb
from support.probe_server import ProbeServer
from support.processes import descendants, die_with_parent
from support.settings_text import read_settings, settings_text, write_settings
from support.suite import Case
from support.waiting import WAIT, wait_for
from support.x_client import near, request_close, screen_area

SETUP_BACKGROUND = (0x15, 0x17, 0x1C)
SETUP_RED = (0xE8, 0x45, 0x3C)
# What the program says: on the setup page, to a page call, in its log.
MISMATCH = "function arguments mismatch"
NOT_ALLOWED = "not allowed from this page"
DROPPED = "dropped a web message that did not come from the top-level document"
# A warning of the program's own process (the engine's processes, whose
# lines name themselves, are left out).
# Warnings of the machine the suites run on, not of the program: the print
# dialog's printer search asks the system bus, which a build machine may
# not run; the sandboxed web process, which names itself "process" (it has
# no program name yet), may find no session bus in its sandbox.
MACHINE_WARNINGS = ("Couldn't connect to D-Bus system bus", "Failed to connect to bus")
OWN_WARNING = re.compile(r"^(?:\*\* )?\((?!WebKit)[^:()\s]+:\d+\): .*WARNING \*\*.*$", re.MULTILINE)


def program_environment(display, appdata, scratch, environment=None):
    """The environment a run of the program gets: its display, data folder
    and home, no session bus, and what a suite adds (None: the variable is
    left out)."""
    # Every run keeps WebKit's web process sandbox: its override is dropped.
    env = {key: value for key, value in os.environ.items()
           if key not in ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS",
                          "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS")}
    home = os.path.join(scratch, "home")
    # GSettings in memory: no desktop settings store (dconf) to reach.
    env.update(DISPLAY=display, APPDATA=appdata, HOME=home, GDK_BACKEND="x11",
               NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory",
               XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"))
    for key, value in (environment or {}).items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def run_to_end(program, env, arguments=()):
    """A start of the program expected to end by itself: its exit status
    and log. One still running after the deadline is killed (its whole
    group) and reported."""
    process = subprocess.Popen([program] + list(arguments), env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               start_new_session=True, preexec_fn=die_with_parent)
    try:
        output, _ = process.communicate(timeout=WAIT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        raise AssertionError("the start did not end:\n" + output.decode("utf-8", "replace"))
    return process.returncode, output.decode("utf-8", "replace")


class Corvane:
    """One run of the program with its own data folder."""

    def __init__(self, program, display, appdata, scratch, arguments=(), environment=None):
        self.display = display
        self.appdata = appdata
        self.log_path = os.path.join(appdata, "stderr.log")
        env = program_environment(display, appdata, scratch, environment)
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([program] + list(arguments), env=env, stdin=subprocess.DEVNULL,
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


def red_pixels(display):
    # The middle of the window, where the setup page's form stands.
    rows = screen_area(display, 380, 200, 520, 400)
    return sum(1 for row in rows for colour in row if near(colour, SETUP_RED, 40))


def shows_setup_page(display):
    # The setup page's dark background, seen at both upper corners.
    return all(near(screen_area(display, x, 5, 1, 1)[0][0], SETUP_BACKGROUND, 2)
               for x in (5, SCREEN_WIDTH - 5))


class ProgramTestCase(Case):
    """One Xvfb and one test server for a suite; a fresh APPDATA per test,
    and every program started by a test killed after it."""

    scratch_prefix = "corvane-e2e-"
    # A suite that sets it fails a test whose program logged a GTK or GLib
    # critical or warning: a widget or a deprecated setting used wrongly,
    # even when nothing else shows it.
    forbid_criticals = False

    # The screen of the suite's Xvfb.
    screen = (SCREEN_WIDTH, SCREEN_HEIGHT)

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix=cls.scratch_prefix)
        cls.xvfb = Xvfb(*cls.screen)
        try:
            cls.server = cls.make_server()
        except BaseException:
            cls.xvfb.stop()
            raise

    @classmethod
    def make_server(cls):
        """The suite's test server: the probe server, or one that adds to it."""
        return ProbeServer()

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
                self.assertEqual([warning for warning in OWN_WARNING.findall(log)
                                  if not any(known in warning for known in MACHINE_WARNINGS)],
                                 [])

    def store(self, address):
        write_settings(self.data_folder, settings_text(address))

    def stored(self):
        return read_settings(self.data_folder)

    def start(self, *arguments, environment=None, program=None):
        """A run of the program under test, or of program in its place (a
        wrapper that starts it)."""
        if self.forbid_criticals:
            # GLib says what is deprecated only when asked to.
            environment = dict({"G_ENABLE_DIAGNOSTIC": "1"}, **(environment or {}))
        run = Corvane(program or self.options.corvane, self.xvfb.display, self.appdata,
                      self.scratch, arguments, environment)
        self.runs.append(run)
        return run

    def close(self, run):
        self.assertEqual(run.close(), 0, run.log())
