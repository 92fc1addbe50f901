#!/usr/bin/env python3
"""Whole-program benchmarks of Corvane beside what a user would pick instead.

Under one Xvfb and one D-Bus session of its own, with a loopback server
that serves the benchmark pages (bench/pages/) and collects what they
report, it measures:

  start-up   process start to the page's first frame, and to the server's
             receipt of the first request, for build/linux/corvane,
             `chromium --app=URL` and epiphany's application mode, each with
             a fresh profile and a warm one, RUNS times, interleaved; and
             Corvane's own time to its first navigation request (marks of
             the preloaded bench/start_marks.so, no change to the program)
  memory     RSS, PSS and private memory of each program's whole process
             tree once the page has loaded and settled (/proc/*/smaps_rollup)
  bridge     10,000 sequential page-function calls (an unknown method, and
             qvSaveServer with a rejected text) against 10,000 fetches of a
             loopback endpoint, in the Linux program
  wine       Corvane.exe under Wine with the test double loader: process
             start to its first navigation, less a do-nothing program's start
  size       the stripped Linux program, Corvane.exe and the .deb, in bytes
  scaling    normalize_bench and json_bench: 1 MB against 10 MB
  drawing    pages that keep drawing (a spinner, a canvas, a scrolled list):
             whole-tree CPU and the page's frames per second, shown and
             minimised, Corvane and the bare window against Chromium
             (bench/drawing.py)

and prints the figures, or writes them into bench/README.md between the
figure markers (--readme). Needs only the Python standard library.

    run_bench.py --build build/linux [--windows-build build/windows]
                 [--runs 10] [--only start,bridge,...] [--readme bench/README.md]
                 [--drawing-runs 3] [--drawing-seconds 10] [--json results.json]
"""

import argparse
import ctypes
import datetime
import glob
import http.server
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import drawing
import relay
from support.display import Xvfb
from support.session_bus import SessionBus
from support.settings_text import settings_text, write_settings
from support.wine_session import wine_environment, windows_path

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages")
WAIT = 60.0  # seconds one program may take to show its page on a busy machine
SETTLE = 2.0  # seconds between the page's report and the memory reading
BRIDGE_CALLS, BRIDGE_BLOCK, BRIDGE_WARM_UP = 10000, 100, 500
FIGURES_BEGIN = "<!-- figures: begin (written by bench/run_bench.py) -->"
FIGURES_END = "<!-- figures: end -->"
PROGRAMS = ("corvane", "chromium", "epiphany")
# Not a peer: the least a WebKitGTK program does (webkit_start_probe), to
# tell Corvane's own start-up cost from the engine's.
BARE = "bare"
# Not a peer either: Corvane with WebKit's web process sandbox switched off
# by WebKit's own override, to tell what the sandbox costs. Only here.
UNSANDBOXED = "unsandboxed"
STARTED = PROGRAMS + (BARE, UNSANDBOXED)
SECTIONS = ("start", "bridge", "wine", "size", "scaling", "drawing")

CHROMIUM_FLAGS = ["--no-sandbox", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--no-first-run", "--disable-quic"]


def log(text):
    print("bench: " + text, file=sys.stderr, flush=True)


def milliseconds(nanoseconds):
    return nanoseconds / 1e6


# ------------------------------------------------------------------ processes

def become_subreaper():
    """Orphaned descendants (crash handlers, bus services) stay our children."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER


def reap_orphans():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name (state first), or None."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return None
    # The command name may hold spaces and parentheses; fields follow the last ")".
    return stat[stat.rindex(")") + 2:].split()


def process_table():
    """pid -> (parent pid, session id) of every process we may read."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        fields = stat_fields(int(entry))
        if fields is None:
            continue
        table[int(entry)] = (int(fields[1]), int(fields[3]))
    return table


def process_tree(root):
    """root, its descendants, and whatever was started in root's session."""
    table = process_table()
    tree = {root} if root in table else set()
    grew = True
    while grew:
        grew = False
        for pid, (parent, session) in table.items():
            if pid not in tree and (parent in tree or session == root):
                tree.add(pid)
                grew = True
    return tree


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def tree_memory(root):
    """Summed smaps_rollup figures (kB) of the tree, and its processes."""
    totals = {"Rss": 0, "Pss": 0, "Private": 0}
    names = []
    for pid in sorted(process_tree(root)):
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                rollup = f.read()
        except OSError:
            continue  # a kernel thread or gone meanwhile
        values = {}
        for line in rollup.splitlines():
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                values[parts[0][:-1]] = int(parts[1])
        if "Rss" not in values:
            continue
        totals["Rss"] += values["Rss"]
        totals["Pss"] += values.get("Pss", 0)
        totals["Private"] += values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)
        names.append(command_name(pid))
    totals["processes"] = names
    return totals


def stop_tree(process, grace=10.0):
    """SIGTERM to the program's group, then SIGKILL to whatever is left of its tree."""
    tree = process_tree(process.pid)
    for signal_number in (signal.SIGTERM, signal.SIGKILL):
        for pid in sorted(tree):
            try:
                if pid == process.pid:
                    os.killpg(pid, signal_number)
                else:
                    os.kill(pid, signal_number)
            except (ProcessLookupError, PermissionError):
                pass
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            reap_orphans()
            if process.poll() is not None:
                tree = {pid for pid in tree if os.path.exists("/proc/%d" % pid)}
                tree = {pid for pid in tree if not zombie(pid)}
                if not tree:
                    return
            time.sleep(0.05)
        tree = {pid for pid in process_tree(process.pid) | tree if os.path.exists("/proc/%d" % pid)}
    process.wait(5)


def zombie(pid):
    fields = stat_fields(pid)
    return fields is None or fields[0] == "Z"


# --------------------------------------------------------------------- session

class Session:
    """One Xvfb and one D-Bus session bus for every program of the run."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.runtime = os.path.join(work, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        # The bus services' own home: the portal reads web app entries here.
        self.services_home = os.path.join(work, "services-home")
        for sub in (".config", ".cache", ".local/share/xdg-desktop-portal/applications"):
            os.makedirs(os.path.join(self.services_home, sub))
        self.display = None
        self.display = self.start_xvfb()
        self.bus = self.start_bus()

    def base_environment(self):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "DBUS_", "WAYLAND_", "LD_PRELOAD", "CORVANE_",
                                      "APPDATA", "WINE"))}
        env.update({"XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8"})
        if self.display:
            env["DISPLAY"] = self.display
        return env

    def program_environment(self, home):
        env = self.base_environment()
        env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                    "DBUS_SESSION_BUS_ADDRESS": self.bus})
        return env

    def start_xvfb(self):
        xvfb = Xvfb(timeout=WAIT, env=self.base_environment())
        self.processes.append(xvfb.process)
        return xvfb.display

    def start_bus(self):
        env = self.base_environment()
        env.update({"HOME": self.services_home,
                    "XDG_CONFIG_HOME": os.path.join(self.services_home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(self.services_home, ".cache"),
                    "XDG_DATA_HOME": os.path.join(self.services_home, ".local", "share")})
        bus = SessionBus(env=env)
        self.processes.append(bus.daemon)
        return bus.address

    def stop(self):
        for process in reversed(self.processes):
            stop_tree(process, grace=5)
        # Services the bus started and that outlived it are ours too.
        for pid in sorted(process_tree(os.getpid()) - {os.getpid()}):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        reap_orphans()


# ---------------------------------------------------------------------- server

class QuietServer(http.server.ThreadingHTTPServer):
    """A program stopped mid-connection is expected; other errors still show."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            super().handle_error(request, client_address)


class BenchServer:
    """Serves the benchmark pages and collects their reports, with receipt times."""

    def __init__(self):
        self.lock = threading.Condition()
        self.first_request = {}  # run -> monotonic ns of the first request for its page
        self.reports = {}  # run -> report
        self.frame_reports = {}  # run -> every frame count a drawing page sent, in order
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"  # keep-alive, as a real server would
            # Headers and body are separate writes; with Nagle's algorithm the
            # body would wait for the delayed acknowledgement (40 ms).
            disable_nagle_algorithm = True

            def log_message(self, *args):
                pass

            def do_GET(self):
                server.handle_get(self, time.monotonic_ns())

            def do_POST(self):
                server.handle_post(self)

        self.httpd = QuietServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    @staticmethod
    def reply(request, status, body=b"", kind="text/plain"):
        request.send_response(status)
        request.send_header("Content-Type", kind)
        request.send_header("Cache-Control", "no-store")
        request.send_header("Content-Length", str(len(body)))
        request.end_headers()
        request.wfile.write(body)

    def handle_get(self, request, received):
        parts = urllib.parse.urlsplit(request.path).path.split("/")
        if parts[1:2] == ["ping"]:
            self.reply(request, 200, b"pong")
            return
        if len(parts) != 3 or parts[1] not in ("start", "bridge") + drawing.PAGES:
            self.reply(request, 404)
            return
        run = parts[2]
        with self.lock:
            self.first_request.setdefault(run, received)
        with open(os.path.join(PAGES, parts[1] + ".html"), encoding="utf-8") as f:
            page = f.read()
        page = (page.replace("{{CALLS}}", str(BRIDGE_CALLS)).replace("{{BLOCK}}", str(BRIDGE_BLOCK))
                .replace("{{WARM_UP}}", str(BRIDGE_WARM_UP))
                .replace("{{FRAME_COUNTER}}", drawing.frame_counter()))
        self.reply(request, 200, page.encode("utf-8"), "text/html; charset=utf-8")

    def handle_post(self, request):
        length = int(request.headers.get("Content-Length", "0"))
        body = request.rfile.read(length)
        received = time.monotonic_ns()
        try:
            report = json.loads(body.decode("utf-8"))
        except ValueError:
            report = {}
        self.reply(request, 204)
        if isinstance(report, dict) and isinstance(report.get("run"), str):
            report["receivedNs"] = received
            with self.lock:
                if report.get("kind") == "drawing":
                    self.frame_reports.setdefault(report["run"], []).append(report)
                self.reports.setdefault(report["run"], report)
                self.lock.notify_all()

    def latest_frames(self, run):
        """The last frame count the drawing page of run sent, or None."""
        with self.lock:
            sent = self.frame_reports.get(run)
            return sent[-1] if sent else None

    def wait_report(self, run, timeout, process=None):
        deadline = time.monotonic() + timeout
        with self.lock:
            while run not in self.reports:
                left = deadline - time.monotonic()
                if left <= 0 or (process is not None and process.poll() is not None):
                    return None
                self.lock.wait(min(left, 0.5))
            return self.reports[run], self.first_request.get(run)


# -------------------------------------------------------------------- programs

class Instance:
    """One program with one profile: fresh (used once) or warm (reused)."""

    counter = 0

    def __init__(self, program, folder, options):
        Instance.counter += 1
        self.program = program
        self.folder = folder
        self.options = options
        self.home = os.path.join(folder, "home")
        for sub in (".config", ".cache", ".local/share/applications"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        self.app_id = "org.gnome.Epiphany.WebApp_corvanebench%d" % Instance.counter

    def command(self, url, session):
        env = session.program_environment(self.home)
        if self.program in ("corvane", UNSANDBOXED):
            if self.program == UNSANDBOXED:
                env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
            write_settings(os.path.join(self.folder, "CorvaneApp"), settings_text(url))
            env["APPDATA"] = self.folder
            env["LD_PRELOAD"] = self.options.start_marks
            env["CORVANE_BENCH_MARKS"] = os.path.join(self.folder, "marks")
            return [self.options.corvane], env
        if self.program == BARE:
            env["LD_PRELOAD"] = self.options.start_marks
            env["CORVANE_BENCH_MARKS"] = os.path.join(self.folder, "marks")
            return [self.options.webkit_probe, url], env
        if self.program == "chromium":
            return (["chromium"] + CHROMIUM_FLAGS +
                    ["--user-data-dir=" + os.path.join(self.folder, "chromium"), "--app=" + url], env)
        # epiphany: a web application as its own "install web app" makes one, a
        # desktop entry with its id and a profile folder named after it.
        self.write_web_app_entry(url, session)
        return ["epiphany", "--application-mode=" + self.app_id + ".desktop", url], env

    def write_web_app_entry(self, url, session):
        profile = os.path.join(self.home, ".local", "share", self.app_id)
        os.makedirs(profile, exist_ok=True)
        entry = ("[Desktop Entry]\nName=Corvane bench\n"
                 "Exec=epiphany --application-mode=%s.desktop %s\n"
                 "StartupNotify=true\nTerminal=false\nType=Application\n"
                 "StartupWMClass=%s\n" % (self.app_id, url, self.app_id))
        for folder in (os.path.join(self.home, ".local", "share", "applications"),
                       os.path.join(session.services_home, ".local", "share",
                                    "xdg-desktop-portal", "applications"), profile):
            with open(os.path.join(folder, self.app_id + ".desktop"), "w") as f:
                f.write(entry)

    def marks(self):
        path = os.path.join(self.folder, "marks")
        found = {}
        if os.path.exists(path):
            with open(path) as f:
                for line in f:
                    name, value = line.split()
                    found.setdefault(name, int(value))
            os.remove(path)
        return found


def start_once(instance, session, server, page, run, settle=SETTLE, timeout=WAIT):
    """Starts the program on page/run, waits for its report, reads memory, stops it."""
    url = "%s/%s/%s" % (server.origin, page, run)
    command, env = instance.command(url, session)
    output = open(os.path.join(instance.folder, "output.txt"), "ab")
    started_real = time.time_ns()
    started = time.monotonic_ns()
    result = {"program": instance.program, "run": run}
    try:
        process = subprocess.Popen(command, env=env, stdout=output, stderr=output,
                                   stdin=subprocess.DEVNULL, start_new_session=True,
                                   cwd=instance.folder)
    except OSError as error:
        result["failed"] = "cannot start %s: %s" % (command[0], error.strerror)
        return result
    finally:
        output.close()
    try:
        got = server.wait_report(run, timeout, process)
        if got is None:
            result["failed"] = ("ended with status %s" % process.returncode
                                if process.poll() is not None else "no report in %d s" % timeout)
            return result
        report, first_request = got
        result["report"] = report
        if first_request is not None:
            result["firstRequestMs"] = milliseconds(first_request - started)
        if report.get("kind") == "start":
            frame_epoch_ms = report["timeOrigin"] + report["firstFrame"]
            result["firstFrameMs"] = frame_epoch_ms - started_real / 1e6
            result["reportMs"] = milliseconds(report["receivedNs"] - started)
            # The page's own view, from its navigation start (timeOrigin).
            result["page.timeOrigin"] = report["timeOrigin"] - started_real / 1e6
            result["page.firstFrame"] = report["firstFrame"]
            for name in ("responseEnd", "domContentLoadedEventEnd", "loadEventEnd"):
                result["page." + name] = (report.get("navigation") or {}).get(name)
            result["page.firstContentfulPaint"] = (report.get("paint") or {}).get(
                "first-contentful-paint")
        for name, value in instance.marks().items():
            result["mark." + name] = milliseconds(value - started)
        if "mark.main" in result and "mark.navigate" in result:
            result["mark.mainToNavigate"] = result["mark.navigate"] - result["mark.main"]
        if settle:
            time.sleep(settle)
            result["memory"] = tree_memory(process.pid)
        return result
    finally:
        stop_tree(process)


# ------------------------------------------------------------------ statistics

def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "n": len(values)}


def run_start_section(options, session, server, work, results):
    instances_warm = {}
    for program in STARTED:
        folder = os.path.join(work, program + "-warm")
        os.makedirs(folder)
        instances_warm[program] = Instance(program, folder, options)
    # One unmeasured start each: it fills the warm profiles and wakes the
    # session's shared services, as on a desktop that has been in use.
    for program in STARTED:
        log("warm-up start of %s" % program)
        outcome = start_once(instances_warm[program], session, server, "start",
                             "%s-warmup" % program, settle=0)
        if "failed" in outcome:
            log("%s warm-up failed: %s" % (program, outcome["failed"]))
    runs = []
    # Every route in the same rounds; memory is read on loopback only.
    network = relay.Network(server, work)
    try:
        for index in range(options.runs):
            order = STARTED[index % len(STARTED):] + STARTED[:index % len(STARTED)]
            for program in order:
                for mode in ("fresh", "warm"):
                    for route in network.routes:
                        if mode == "warm":
                            instance = instances_warm[program]
                        else:
                            folder = tempfile.mkdtemp(prefix=program + "-fresh-", dir=work)
                            instance = Instance(program, folder, options)
                        run = "%s-%s-%d-%s" % (program, mode, index, route.name)
                        outcome = start_once(route.instance(instance), session, route.server,
                                             "start", run,
                                             settle=SETTLE if route.name == "loopback" else 0)
                        outcome["mode"], outcome["route"] = mode, route.name
                        runs.append(outcome)
                        log("%-9s %-5s %-9s run %2d: %s" % (program, mode, route.name, index + 1,
                                                            describe(outcome)))
                        if mode == "fresh":
                            shutil.rmtree(instance.folder, ignore_errors=True)
    finally:
        network.stop()
    loopback = [r for r in runs if r["route"] == "loopback"]
    results["start"] = {"runs": runs, "summary": start_summary(loopback)}


def describe(outcome):
    if "failed" in outcome:
        return "FAILED: " + outcome["failed"]
    text = "first frame %.0f ms, first request %.0f ms" % (
        outcome.get("firstFrameMs", float("nan")), outcome.get("firstRequestMs", float("nan")))
    if "mark.navigate" in outcome:
        text += ", navigation asked at %.0f ms" % outcome["mark.navigate"]
    if "memory" in outcome:
        text += ", PSS %.0f MiB" % (outcome["memory"]["Pss"] / 1024)
    return text


def start_summary(runs):
    table = {}
    for program in STARTED:
        for mode in ("fresh", "warm"):
            chosen = [r for r in runs if r["program"] == program and r["mode"] == mode]
            ok = [r for r in chosen if "failed" not in r]
            entry = {"failed": len(chosen) - len(ok)}
            for key in ("firstFrameMs", "firstRequestMs", "mark.main", "mark.display",
                        "mark.navigate", "mark.mainToNavigate", "mark.spawn:WebKitNetworkProcess",
                        "mark.spawn:bwrap", "mark.spawn:WebKitWebProcess", "page.timeOrigin", "page.responseEnd",
                        "page.domContentLoadedEventEnd", "page.loadEventEnd",
                        "page.firstFrame", "page.firstContentfulPaint"):
                entry[key] = summary([r.get(key) for r in ok])
            for key in ("Rss", "Pss", "Private"):
                entry["memory." + key] = summary([r["memory"][key] / 1024 for r in ok
                                                  if "memory" in r])
            processes = [len(r["memory"]["processes"]) for r in ok if "memory" in r]
            entry["processes"] = statistics.median(processes) if processes else None
            table["%s/%s" % (program, mode)] = entry
    return table


def run_bridge_section(options, session, server, work, results):
    folder = os.path.join(work, "corvane-bridge")
    os.makedirs(folder)
    instance = Instance("corvane", folder, options)
    log("bridge: %d calls of each kind" % BRIDGE_CALLS)
    outcome = start_once(instance, session, server, "bridge", "bridge-0", settle=0, timeout=900)
    if "failed" in outcome:
        results["bridge"] = {"failed": outcome["failed"]}
        log("bridge FAILED: " + outcome["failed"])
        return
    report = outcome["report"]
    results["bridge"] = {"clockTickMs": report.get("clockTickMs"), "results": report["results"]}
    for entry in report["results"]:
        log("bridge %s" % json.dumps(entry))


# ------------------------------------------------------------------------ wine

def run_wine_section(options, session, work, results):
    build = options.windows_build
    exe = os.path.join(build, "Corvane.exe") if build else None
    double = os.path.join(build, "tests", "wine", "webview2_double.dll") if build else None
    probe = os.path.join(build, "bench", "wine_start_probe.exe") if build else None
    missing = [p for p in (exe, double, probe) if not p or not os.path.isfile(p)]
    if missing:
        results["wine"] = {"skipped": "not built: " + ", ".join(p or "--windows-build" for p in missing)}
        log("wine: skipped, " + results["wine"]["skipped"])
        return
    prefix = os.path.join(options.build, "bench", "wine-prefix")
    env = wine_environment(prefix, session.base_environment())
    env["HOME"] = os.path.join(work, "wine-home")
    os.makedirs(env["HOME"], exist_ok=True)
    if not os.path.isdir(os.path.join(prefix, "drive_c")):
        log("wine: making the prefix %s (once)" % prefix)
        subprocess.run(["wineboot", "--init"], env=env, timeout=600, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "--wait"], env=env, timeout=300)
    store_wine_address(prefix)
    # A wineserver that stays, as Windows itself is already running.
    server = subprocess.Popen(["wineserver", "--persistent", "--foreground"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    session.processes.append(server)
    time.sleep(1)
    runs = {"started": [], "window": [], "environment": [], "navigate": []}
    try:
        for kind in ("probe", "corvane"):  # one unmeasured start of each
            wine_start(kind, exe, double, probe, env, work)
        for index in range(options.runs):
            times = {}
            for kind in ("probe", "corvane") if index % 2 == 0 else ("corvane", "probe"):
                times.update(wine_start(kind, exe, double, probe, env, work))
            for key in runs:
                runs[key].append(times.get(key))
            log("wine run %2d: probe starts at %s ms, shows its window at %s ms; Corvane.exe asks "
                "the loader at %s ms, navigates at %s ms" % (index + 1, *[fmt(times.get(key))
                                                                   for key in runs]))
    finally:
        subprocess.run(["wineserver", "--kill"], env=env, timeout=60)
        stop_tree(server, grace=5)
    results["wine"] = {key: summary(values) for key, values in runs.items()}


def store_wine_address(prefix):
    """A stored address, so the first navigation is Navigate as on Linux.

    Wine sets APPDATA itself, to the prefix user's roaming folder."""
    for roaming in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming")):
        if os.path.basename(os.path.dirname(os.path.dirname(roaming))) == "Public":
            continue
        write_settings(os.path.join(roaming, "CorvaneApp"), settings_text("http://127.0.0.1:9"))


def fmt(value):
    return "?" if value is None else "%.0f" % value


def wine_start(kind, exe, double, probe, env, work):
    """ms from process start to each step the probe or the double shows."""
    folder = tempfile.mkdtemp(prefix="wine-" + kind + "-", dir=work)
    env = dict(env)
    if kind == "probe":
        shutil.copy(probe, folder)
        started, window = os.path.join(folder, "started"), os.path.join(folder, "window")
        env.update({"CORVANE_BENCH_STARTED": windows_path(started),
                    "CORVANE_BENCH_WINDOW": windows_path(window)})
        command = ["wine", os.path.join(folder, "wine_start_probe.exe")]
    else:
        shutil.copy(exe, folder)
        shutil.copy(double, os.path.join(folder, "WebView2Loader.dll"))
        calls = os.path.join(folder, "calls.log")
        script = os.path.join(folder, "script.txt")
        with open(script, "w") as f:
            f.write("close\n")  # once started, the double closes the window
        env.update({"CORVANE_DOUBLE_LOG": windows_path(calls),
                    "CORVANE_DOUBLE_SCRIPT": windows_path(script)})
        command = ["wine", os.path.join(folder, "Corvane.exe")]
    begun = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, cwd=folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    times = {}
    deadline = time.monotonic() + WAIT
    try:
        while time.monotonic() < deadline:
            now = milliseconds(time.monotonic_ns() - begun)
            if kind == "probe":
                if "started" not in times and os.path.exists(started):
                    times["started"] = now
                if os.path.exists(window):
                    times["window"] = now
                    return times
            elif os.path.exists(calls):
                with open(calls, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if "environment" not in times and text:
                    times["environment"] = now
                if re.search(r'^\["Navigate(ToString)?",', text, re.M):
                    times["navigate"] = now
                    return times
            if process.poll() is not None:
                break
            time.sleep(0.0005)
        return times
    finally:
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            stop_tree(process, grace=5)
        shutil.rmtree(folder, ignore_errors=True)


# ------------------------------------------------------------------------ size

def run_size_section(options, work, results):
    sizes = {}
    linux = options.corvane
    if os.path.isfile(linux):
        copy = os.path.join(work, "corvane.stripped")
        subprocess.run(["strip", "-o", copy, linux], check=True)
        sizes["linux"] = os.path.getsize(copy)
        sizes["linuxUnstripped"] = os.path.getsize(linux)
    exe = os.path.join(options.windows_build, "Corvane.exe") if options.windows_build else ""
    if exe and os.path.isfile(exe):
        copy = os.path.join(work, "Corvane.stripped.exe")
        subprocess.run(["x86_64-w64-mingw32-strip", "-o", copy, exe], check=True)
        sizes["exe"] = os.path.getsize(copy)
        sizes["exeAsBuilt"] = os.path.getsize(exe)
        # "No file beside it": what it imports must all be system libraries.
        headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                                 text=True, timeout=60).stdout
        sizes["exeImports"] = sorted(set(name.lower() for name in
                                         re.findall(r"DLL Name: (\S+)", headers)))
    config = os.path.join(options.build, "CPackConfig.cmake")
    if os.path.isfile(config):
        out = os.path.join(work, "package")
        built = subprocess.run(["cpack", "-G", "DEB", "--config", config, "-B", out],
                               capture_output=True, text=True, timeout=300)
        packages = glob.glob(os.path.join(out, "*.deb"))
        if built.returncode == 0 and len(packages) == 1:
            sizes["deb"] = os.path.getsize(packages[0])
            sizes["debName"] = os.path.basename(packages[0])
        else:
            log("size: cpack failed: " + built.stderr.strip()[-500:])
    results["size"] = sizes
    log("size: " + json.dumps(sizes))


# --------------------------------------------------------------------- scaling

def run_scaling_section(options, results):
    found = {}
    variants = [("json_bench", "plain", {}),
                ("json_bench", "kept", {"GLIBC_TUNABLES": "glibc.malloc.mmap_max=0:"
                                                           "glibc.malloc.trim_threshold=4294967296"}),
                ("normalize_bench", "plain", {})]
    for name, variant, extra in variants:
        program = os.path.join(options.build, "bench", name)
        if not os.path.isfile(program):
            log("scaling: %s is not built" % program)
            continue
        log("scaling: %s (%s)" % (name, variant))
        env = dict(os.environ)
        env.update(extra)
        done = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=3",
                               "--benchmark_report_aggregates_only=true",
                               "--benchmark_min_time=0.2"],
                              env=env, capture_output=True, text=True, timeout=900)
        if done.returncode != 0:
            log("scaling: %s failed: %s" % (name, done.stderr[-500:]))
            continue
        for entry in json.loads(done.stdout)["benchmarks"]:
            if entry.get("aggregate_name") != "median":
                continue
            base = entry["run_name"]
            found.setdefault(name, {}).setdefault(variant, {})[base] = {
                "cpuNs": entry["cpu_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]],
                "bytesPerSecond": entry.get("bytes_per_second")}
    results["scaling"] = found


def scaling_rows(found):
    """(program, variant, shape, 1 KB ns, 1 MB ns, 10 MB ns, MiB/s at 10 MB, ratio)."""
    rows = []
    for name, variants in sorted(found.items()):
        for variant, cases in variants.items():
            shapes = {}
            for run_name, figures in cases.items():
                match = re.match(r"^(.*)/(\d+)$", run_name)
                if match:
                    shapes.setdefault(match.group(1), {})[int(match.group(2))] = figures
            for shape, by_size in shapes.items():
                small, one, ten = (by_size.get(1024), by_size.get(1 << 20), by_size.get(10 << 20))
                if not one or not ten:
                    continue
                rows.append((name, variant, shape.split("/")[-1], small and small["cpuNs"],
                             one["cpuNs"], ten["cpuNs"], (ten["bytesPerSecond"] or 0) / 2**20,
                             ten["cpuNs"] / one["cpuNs"]))
    return rows


# ---------------------------------------------------------------------- figures

def machine_line(results):
    return ("%s; %s; load average %s at the start, %s at the end; %s" % (
        results["date"], results["machine"], results["loadBefore"], results.get("loadAfter", "?"),
        results["versions"]))


def cell(entry, key, digits=0):
    value = entry.get(key) if entry else None
    if not value:
        return "—"
    pattern = "%%.%df" % digits
    return (pattern + " (" + pattern + "–" + pattern + ")") % (value["median"], value["min"], value["max"])


def median_of(entry, key):
    value = entry.get(key) if entry else None
    return value["median"] if value else None


def ratio_text(own, peers):
    peers = [p for p in peers if p]
    if not own or not peers:
        return "—"
    return "%.2f" % (own / min(peers))


def figures_markdown(results):
    lines = [FIGURES_BEGIN, "", "Taken by `run_bench.py` with `%s`: " % results["builds"]
             + machine_line(results) + ".", ""]
    start = results.get("start")
    if start:
        table = start["summary"]
        lines += ["### Start-up to first frame (ms, median (min–max) of %d runs)" % results["runs"], "",
                  "| program | fresh profile | warm profile | first request, fresh | first request, warm |",
                  "|---|---:|---:|---:|---:|"]
        names = {"corvane": "Corvane, Linux host (`corvane`)",
                 "chromium": "`chromium --app=URL`",
                 "epiphany": "`epiphany --application-mode`",
                 BARE: "bare WebKitGTK window (`webkit_start_probe`), not a peer",
                 UNSANDBOXED: "Corvane without the web process sandbox, not a peer"}
        for program in STARTED:
            fresh, warm = table[program + "/fresh"], table[program + "/warm"]
            failed = fresh["failed"] + warm["failed"]
            lines.append("| %s%s | %s | %s | %s | %s |" % (
                names[program], " (%d failed)" % failed if failed else "",
                cell(fresh, "firstFrameMs"), cell(warm, "firstFrameMs"),
                cell(fresh, "firstRequestMs"), cell(warm, "firstRequestMs")))
        lines += ["", "| Corvane ÷ faster peer | fresh | warm |", "|---|---:|---:|"]
        for key, label in (("firstFrameMs", "first frame"), ("firstRequestMs", "first request")):
            lines.append("| %s | %s | %s |" % (label, *[ratio_text(
                median_of(table["corvane/" + mode], key),
                [median_of(table[p + "/" + mode], key) for p in ("chromium", "epiphany")])
                for mode in ("fresh", "warm")]))
        lines += ["", "| Corvane ÷ Corvane without the sandbox | fresh | warm |", "|---|---:|---:|"]
        for key, label in (("firstFrameMs", "first frame"), ("firstRequestMs", "first request"),
                           ("memory.Pss", "whole-tree PSS"), ("memory.Private", "whole-tree private")):
            lines.append("| %s | %s | %s |" % (label, *[ratio_text(
                median_of(table["corvane/" + mode], key),
                [median_of(table[UNSANDBOXED + "/" + mode], key)]) for mode in ("fresh", "warm")]))
        lines += ["", "Steps of the Linux program and of the bare WebKitGTK window (ms from process "
                  "start, median (min–max)), from the preloaded marks:", "",
                  "| step | Corvane, fresh | Corvane, warm | bare, fresh | bare, warm |",
                  "|---|---:|---:|---:|---:|"]
        for key, label in (("mark.main", "its code starts (libraries loaded)"),
                           ("mark.display", "display open (`gtk_init_check` returned)"),
                           ("mark.spawn:WebKitNetworkProcess", "the engine starts its network process"),
                           ("mark.navigate", "first navigation asked of the web view"),
                           ("mark.mainToNavigate", "… counted from its code's start"),
                           ("mark.spawn:bwrap", "the engine starts the sandboxed web process (bwrap)"),
                           ("mark.spawn:WebKitWebProcess", "the engine starts the web process, unsandboxed"),
                           ("firstRequestMs", "the server receives the page request"),
                           ("firstFrameMs", "the page's first frame")):
            lines.append("| %s | %s | %s | %s | %s |" % (
                label, *[cell(table[p + "/" + mode], key)
                         for p in ("corvane", BARE) for mode in ("fresh", "warm")]))
        # Counted from each run's own code start, which leaves out the loading
        # of the libraries, the same for both and the noisiest step.
        own = [(median_of(table["corvane/" + mode], "mark.mainToNavigate"),
                median_of(table[BARE + "/" + mode], "mark.mainToNavigate"))
               for mode in ("fresh", "warm")]
        if all(a and b for a, b in own):
            lines += ["", "Corvane's own time before its first navigation request, beyond the bare "
                      "window's (from the code's start): **%+.0f ms** fresh, **%+.0f ms** warm; "
                      "within the spread of either." % tuple(a - b for a, b in own)]
        lines += ["", "The same starts from the page's side, warm profile (ms, median): when the "
                  "navigation began after process start (`timeOrigin`), then from there the "
                  "response's end, `DOMContentLoaded`, the load event, the first frame and the first "
                  "contentful paint where the engine reports one:", "",
                  "| program | navigation start | response end | DOMContentLoaded | load | first frame "
                  "| first contentful paint |", "|---|---:|---:|---:|---:|---:|---:|"]
        for program in STARTED:
            entry = table[program + "/warm"]
            lines.append("| %s | %s |" % (program, " | ".join(
                "%.0f" % median_of(entry, "page." + key) if median_of(entry, "page." + key)
                is not None else "—" for key in ("timeOrigin", "responseEnd",
                                                 "domContentLoadedEventEnd", "loadEventEnd",
                                                 "firstFrame", "firstContentfulPaint"))))
        lines += [""] + relay.figures(results, start_summary, cell, median_of, ratio_text)
        lines += ["### Memory of the whole process tree after load and 2 s settle "
                  "(MiB, median of the runs)", "",
                  "| program | profile | processes | RSS | PSS | private |",
                  "|---|---|---:|---:|---:|---:|"]
        for program in STARTED:
            for mode in ("fresh", "warm"):
                entry = table[program + "/" + mode]
                lines.append("| %s | %s | %s | %s | %s | %s |" % (
                    program, mode, "%g" % entry["processes"] if entry["processes"] else "—",
                    *["%.0f" % median_of(entry, "memory." + k) if median_of(entry, "memory." + k)
                      else "—" for k in ("Rss", "Pss", "Private")]))
        lines += ["", "| Corvane ÷ smaller peer | PSS | private |", "|---|---:|---:|"]
        for mode in ("fresh", "warm"):
            lines.append("| %s | %s | %s |" % (mode, *[ratio_text(
                median_of(table["corvane/" + mode], "memory." + k),
                [median_of(table[p + "/" + mode], "memory." + k) for p in ("chromium", "epiphany")])
                for k in ("Pss", "Private")]))
        lines.append("")
    bridge = results.get("bridge")
    if bridge:
        lines += ["### Bridge round trip (Linux program, %d sequential awaited calls each)" % BRIDGE_CALLS, ""]
        if "failed" in bridge:
            lines += ["Failed: " + bridge["failed"], ""]
        else:
            lines += ["| call | calls/s | median µs per call | blocks of %d: fastest–slowest µs | wrong answers |"
                      % BRIDGE_BLOCK, "|---|---:|---:|---:|---:|"]
            for entry in bridge["results"]:
                if "error" in entry:
                    lines.append("| %s | — | — | — | %s |" % (entry["label"], entry["error"]))
                    continue
                lines.append("| %s | %.0f | %.0f | %.0f–%.0f | %d |" % (
                    entry["label"], entry["callsPerSecond"], entry["medianMicros"],
                    entry["minMicros"], entry["maxMicros"], entry["wrong"]))
            fetch = [e for e in bridge["results"] if e.get("label") == "fetch loopback"]
            calls = [e for e in bridge["results"]
                     if "medianMicros" in e and e.get("label") != "fetch loopback"]
            if fetch and calls:
                lines += ["", "Page function ÷ loopback fetch, median time per call: " + ", ".join(
                    "%s %.2f" % (e["label"], e["medianMicros"] / fetch[0]["medianMicros"]) for e in calls)
                    + ". The page's clock ticks every %.3f ms." % (bridge.get("clockTickMs") or 0)]
            lines.append("")
    wine = results.get("wine")
    if wine:
        lines += ["### Corvane.exe under Wine, with the test double loader (ms from process start)", ""]
        if "skipped" in wine:
            lines += ["Not measured: " + wine["skipped"] + ".", ""]
        else:
            lines += ["| step | median (min–max) |", "|---|---:|",
                      "| the baseline program's code runs (`wine_start_probe.exe`) | %s |"
                      % cell(wine, "started"),
                      "| the baseline has joined COM and shown a 1360 × 860 window | %s |"
                      % cell(wine, "window"),
                      "| Corvane.exe calls the loader (first record of the double) | %s |"
                      % cell(wine, "environment"),
                      "| Corvane.exe asks for its first navigation | %s |" % cell(wine, "navigate")]
            nav, window = median_of(wine, "navigate"), median_of(wine, "window")
            if nav and window:
                lines += ["", "Corvane.exe's own time to its first navigation, less what Wine takes "
                          "to start a program and show its window: **%.0f ms**, the double's "
                          "completions (each posted to its own window, as the runtime's come "
                          "later) included." % (nav - window)]
            lines.append("")
    size = results.get("size")
    if size:
        lines += ["### Size (bytes)", "", "| file | bytes | MiB |", "|---|---:|---:|"]
        for key, label in (("linux", "Linux program (`corvane`), stripped"),
                           ("exe", "`Corvane.exe`, stripped"),
                           ("exeAsBuilt", "`Corvane.exe` as built (linked with `-s`)"),
                           ("deb", "`%s`" % size.get("debName", ".deb"))):
            if key in size:
                lines.append("| %s | %d | %.2f |" % (label, size[key], size[key] / 2**20))
        if "exeImports" in size:
            lines += ["", "`Corvane.exe` imports only " + ", ".join(size["exeImports"])
                      + " (the C++ runtime is linked in; the WebView2 loader is found at run time)."]
        lines.append("")
    scaling = results.get("scaling")
    if scaling:
        lines += ["### Scaling (median CPU time of 3 repetitions; 10 MB ÷ 1 MB should be about 10)", "",
                  "| program | allocator | shape | 1 KB µs | 1 MB ms | 10 MB ms | MiB/s at 10 MB | 10 MB ÷ 1 MB |",
                  "|---|---|---|---:|---:|---:|---:|---:|"]
        for name, variant, shape, small, one, ten, rate, ratio in scaling_rows(scaling):
            lines.append("| %s | %s | `%s` | %s | %.2f | %.1f | %.0f | %.1f |" % (
                name, "freed memory kept" if variant == "kept" else "default", shape,
                "%.1f" % (small / 1e3) if small else "—", one / 1e6, ten / 1e6, rate, ratio))
        lines.append("")
    lines.append(FIGURES_END)
    return "\n".join(lines)


def write_readme(path, markdown, begin_marker=FIGURES_BEGIN, end_marker=FIGURES_END):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    begin, end = text.find(begin_marker), text.find(end_marker)
    if begin < 0 or end < begin:
        text = text.rstrip("\n") + "\n\n" + markdown + "\n"
    else:
        text = text[:begin] + markdown + text[end + len(end_marker):]
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def versions():
    def first_line(command):
        try:
            done = subprocess.run(command, capture_output=True, text=True, timeout=30)
            return (done.stdout or done.stderr).strip().splitlines()[0]
        except (OSError, IndexError, subprocess.TimeoutExpired):
            return "?"

    webkit = first_line(["pkg-config", "--modversion", "webkit2gtk-4.1"])
    return "WebKitGTK %s, %s, %s" % (webkit, first_line(["chromium", "--version"]),
                                      first_line(["epiphany", "--version"]))


def machine():
    cpus = os.cpu_count()
    model = "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%d × %s, %s" % (cpus, model, platform.platform(terse=True))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="linux build folder")
    parser.add_argument("--windows-build", default="", help="windows build folder, if any")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--only", default=",".join(SECTIONS))
    parser.add_argument("--drawing-runs", type=int, default=3, help="rounds of the drawing section")
    parser.add_argument("--drawing-seconds", type=float, default=10.0,
                        help="seconds each drawing figure is measured over")
    parser.add_argument("--readme", help="rewrite the figures in this file")
    parser.add_argument("--json", help="write every measurement to this file")
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    options.corvane = os.path.join(options.build, "corvane")
    options.start_marks = os.path.join(options.build, "bench", "start_marks.so")
    options.webkit_probe = os.path.join(options.build, "bench", "webkit_start_probe")
    if options.windows_build:
        options.windows_build = os.path.abspath(options.windows_build)
    only = [part for part in options.only.split(",") if part]
    unknown = [part for part in only if part not in SECTIONS]
    if unknown:
        parser.error("unknown section %s; known: %s" % (", ".join(unknown), ", ".join(SECTIONS)))
    needs_linux = [part for part in only if part in ("start", "bridge", "drawing")]
    for path in ([options.corvane, options.start_marks, options.webkit_probe]
                 if needs_linux else []):
        if not os.path.isfile(path):
            parser.error("%s is missing: build the linux preset first" % path)

    root = os.path.dirname(HERE)
    builds = [options.build] + ([options.windows_build] if options.windows_build else [])
    results = {"builds": ", ".join(os.path.relpath(b, root) for b in builds),
               "date": datetime.date.today().isoformat(), "machine": machine(),
               "loadBefore": load_average(), "runs": options.runs, "versions": versions()}
    log("load average %s" % results["loadBefore"])
    become_subreaper()
    work = tempfile.mkdtemp(prefix="corvane-bench-")
    session = server = None
    try:
        if needs_linux or "wine" in only:
            session = Session(work)
            server = BenchServer()
        if "start" in only:
            run_start_section(options, session, server, work, results)
        if "bridge" in only:
            run_bridge_section(options, session, server, work, results)
        if "wine" in only:
            run_wine_section(options, session, work, results)
        if "size" in only:
            run_size_section(options, work, results)
        if "scaling" in only:
            run_scaling_section(options, results)
        if "drawing" in only:
            drawing.run_section(sys.modules[__name__], options, session, server, work, results)
    finally:
        if server:
            server.stop()
        if session:
            session.stop()
        shutil.rmtree(work, ignore_errors=True)
    results["loadAfter"] = load_average()
    # Each block of figures is rewritten only by a run that measured it.
    blocks = []
    if [part for part in only if part != "drawing"]:
        blocks.append((figures_markdown(results), FIGURES_BEGIN, FIGURES_END))
    if "drawing" in only:
        heading = ("Taken by `run_bench.py` with `%s`: " % results["builds"]
                   + machine_line(results) + ".")
        blocks.append((drawing.figures(results, heading), drawing.FIGURES_BEGIN,
                       drawing.FIGURES_END))
    for markdown, _, _ in blocks:
        print(markdown)
    if options.json:
        with open(options.json, "w", encoding="utf-8") as f:
            json.dump(results, f, indent=1)
    if options.readme:
        for markdown, begin, end in blocks:
            write_readme(options.readme, markdown, begin, end)
        log("figures written into %s" % options.readme)
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
