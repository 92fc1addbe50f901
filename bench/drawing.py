"""The drawing section of run_bench.py: what a page that keeps drawing costs.

Three pages (bench/pages/): a CSS spinner ("Loading…", 48 px, a turn a
second), a canvas redrawn every frame with a 100 ms timer beside it, and a
long list scrolled by the mouse wheel (xdotool, a notch every 40 ms). Each
counts its requestAnimationFrame callbacks and reports the count once a
second (frame_counter.js). For Corvane, the bare WebKitGTK window (as it
comes, and drawn without compositing by WebKit's own variable) and
`chromium --app`, one start per page and round, programs interleaved:

  shown      after the first report and SETTLE seconds, the whole process
             tree's CPU time (utime + stime of /proc/PID/stat, processes that
             came and went included from their start) over SECONDS, and the
             frames per second between the page's reports around that time;
             the X server's CPU over the same time beside it
  minimised  the spinner and the canvas again once the window manager has
             iconified the window (openbox, started for this section only, so
             the other sections keep a screen without one)

Medians over the rounds, and Corvane's ratios against Chromium.
"""

import os
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = ("spinner", "canvas", "list")
MINIMISED_PAGES = ("spinner", "canvas")
# Not a peer: the bare window drawn without GL compositing by WebKit's own
# variable, to tell what Corvane's window adds to the engine's drawing.
BARE_PLAIN = "bare-plain"
PROGRAMS = ("corvane", "bare", BARE_PLAIN, "chromium")
SETTLE = 3.0  # seconds from the first report to the measurement
WHEEL_DELAY_MS = 40
FIGURES_BEGIN = "<!-- drawing figures: begin (written by bench/run_bench.py) -->"
FIGURES_END = "<!-- drawing figures: end -->"
NAMES = {"corvane": "Corvane", "bare": "bare WebKitGTK window, not a peer",
         BARE_PLAIN: "bare window, `WEBKIT_DISABLE_COMPOSITING_MODE=1`, not a peer",
         "chromium": "`chromium --app`"}
TITLES = {"spinner": "CSS spinner", "canvas": "canvas every frame + 100 ms timer",
          "list": "long list, wheel scrolling"}


def frame_counter():
    with open(os.path.join(HERE, "pages", "frame_counter.js"), encoding="utf-8") as f:
        return f.read()


def cpu_ticks(harness, pids):
    """pid -> utime + stime in clock ticks, for the pids still there."""
    found = {}
    for pid in pids:
        fields = harness.stat_fields(pid)
        if fields is not None:
            found[pid] = int(fields[11]) + int(fields[12])
    return found


def spent(before, after):
    """Ticks spent between two readings; a process new in the second counts from its start."""
    return sum(ticks - before.get(pid, 0) for pid, ticks in after.items())


def windows_of(harness, session, pid):
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                          env=session.base_environment(), capture_output=True, text=True,
                          timeout=harness.WAIT)
    return [int(w) for w in done.stdout.split()]


def xdotool(session, *args):
    return subprocess.Popen(["xdotool"] + [str(a) for a in args], env=session.base_environment(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def measure(harness, session, server, process, run, seconds, wheel_window=None):
    """CPU per cent of the tree and of the X server, and the page's frames per second."""
    hz = os.sysconf("SC_CLK_TCK")
    tree = harness.process_tree(process.pid)
    first_report = server.latest_frames(run)
    before, x_before = cpu_ticks(harness, tree), cpu_ticks(harness, [session.processes[0].pid])
    started = time.monotonic()
    wheel = None
    if wheel_window is not None:
        notches = int(seconds * 1000 / WHEEL_DELAY_MS)
        wheel = xdotool(session, "mousemove", "--window", wheel_window, 400, 300, "click",
                        "--repeat", notches, "--delay", WHEEL_DELAY_MS, 5)
    # A benchmark's measuring window: the figures are CPU per second.
    time.sleep(seconds)
    after = cpu_ticks(harness, tree | harness.process_tree(process.pid))
    x_after = cpu_ticks(harness, [session.processes[0].pid])
    elapsed = time.monotonic() - started
    last_report = server.latest_frames(run)
    if wheel is not None:
        wheel.kill()
        wheel.wait()
    outcome = {"cpu": 100.0 * spent(before, after) / hz / elapsed,
               "xCpu": 100.0 * spent(x_before, x_after) / hz / elapsed, "fps": None,
               "visibility": last_report.get("visibility") if last_report else None}
    if first_report and last_report and last_report["now"] > first_report["now"]:
        outcome["fps"] = ((last_report["frames"] - first_report["frames"]) * 1000.0 /
                          (last_report["now"] - first_report["now"]))
    return outcome


def measure_program(harness, options, session, server, work, program, page, index):
    folder = tempfile.mkdtemp(prefix="%s-%s-" % (program, page), dir=work)
    instance = harness.Instance("bare" if program == BARE_PLAIN else program, folder, options)
    run = "%s-%s-%d" % (program, page, index)
    url = "%s/%s/%s" % (server.origin, page, run)
    command, env = instance.command(url, session)
    env.pop("LD_PRELOAD", None)  # no start marks here
    if program == BARE_PLAIN:
        env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
    output = open(os.path.join(folder, "output.txt"), "ab")
    try:
        process = subprocess.Popen(command, env=env, stdout=output, stderr=output,
                                   stdin=subprocess.DEVNULL, start_new_session=True, cwd=folder)
    finally:
        output.close()
    found = []
    try:
        if server.wait_report(run, harness.WAIT, process) is None:
            return [{"program": program, "page": page, "failed": "no report"}]
        time.sleep(SETTLE)
        windows = windows_of(harness, session, process.pid)
        shown = measure(harness, session, server, process, run, options.drawing_seconds,
                        windows[0] if page == "list" and windows else None)
        found.append(dict(shown, program=program, page=page, state="shown"))
        if page in MINIMISED_PAGES and windows:
            for window in windows:
                xdotool(session, "windowminimize", "--sync", window).wait(harness.WAIT)
            time.sleep(SETTLE)
            hidden = measure(harness, session, server, process, run, options.drawing_seconds)
            found.append(dict(hidden, program=program, page=page, state="minimised"))
        return found
    finally:
        harness.stop_tree(process)
        shutil.rmtree(folder, ignore_errors=True)


def describe(entry):
    if "failed" in entry:
        return "FAILED: " + entry["failed"]
    return "CPU %.1f %%, X server %.1f %%, %s fps, page %s" % (
        entry["cpu"], entry["xCpu"], "%.1f" % entry["fps"] if entry["fps"] is not None else "—",
        entry["visibility"])


def start_window_manager(session):
    """openbox on the session's screen, so that minimising is what a desktop does."""
    env = session.base_environment()
    env["HOME"] = session.services_home
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    # Ready once it owns the screen's window manager selection.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        done = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                              capture_output=True, text=True, timeout=30)
        if "window id" in done.stdout:
            break
        time.sleep(0.1)
    return manager


def run_section(harness, options, session, server, work, results):
    manager = start_window_manager(session)
    entries = []
    try:
        for index in range(options.drawing_runs):
            for page in PAGES:
                order = PROGRAMS[index % len(PROGRAMS):] + PROGRAMS[:index % len(PROGRAMS)]
                for program in order:
                    for entry in measure_program(harness, options, session, server, work,
                                                 program, page, index):
                        entry["round"] = index
                        entries.append(entry)
                        harness.log("drawing %-8s %-7s %-9s round %d: %s" % (
                            program, page, entry.get("state", ""), index + 1, describe(entry)))
    finally:
        harness.stop_tree(manager, grace=5)
    results["drawing"] = {"entries": entries, "seconds": options.drawing_seconds,
                          "runs": options.drawing_runs, "summary": summarise(entries)}


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def summarise(entries):
    table = {}
    for program in PROGRAMS:
        for page in PAGES:
            for state in ("shown", "minimised"):
                chosen = [e for e in entries if e.get("program") == program and e.get("page") == page
                          and e.get("state") == state]
                if chosen:
                    table["%s/%s/%s" % (program, page, state)] = {
                        key: median([e[key] for e in chosen]) for key in ("cpu", "xCpu", "fps")}
    return table


def number(value, pattern):
    return pattern % value if value is not None else "—"


def ratio(own, peer):
    return "%.2f" % (own / peer) if own is not None and peer else "—"


def figures(results, heading):
    drawing = results["drawing"]
    table = drawing["summary"]
    lines = [FIGURES_BEGIN, "", heading, "",
             "### Drawing (median of %d rounds; CPU over %g s, per cent of one core)"
             % (drawing["runs"], drawing["seconds"]), "",
             "| page | window | program | CPU % | X server CPU % | frames/s |",
             "|---|---|---|---:|---:|---:|"]
    for page in PAGES:
        for state in ("shown", "minimised"):
            for program in PROGRAMS:
                entry = table.get("%s/%s/%s" % (program, page, state))
                if entry:
                    lines.append("| %s | %s | %s | %s | %s | %s |" % (
                        TITLES[page], state, NAMES[program], number(entry["cpu"], "%.1f"),
                        number(entry["xCpu"], "%.1f"), number(entry["fps"], "%.1f")))
    lines += ["", "| page, window | Corvane ÷ Chromium: CPU | frames/s | bare ÷ Chromium: CPU "
              "| frames/s | Corvane ÷ bare without compositing: CPU | frames/s |",
              "|---|---:|---:|---:|---:|---:|---:|"]
    for page in PAGES:
        for state in ("shown", "minimised"):
            own, bare, plain, peer = (table.get("%s/%s/%s" % (p, page, state)) or {}
                                      for p in PROGRAMS)
            if own and peer:
                lines.append("| %s, %s | %s | %s | %s | %s | %s | %s |" % (
                    TITLES[page], state, ratio(own["cpu"], peer["cpu"]),
                    ratio(own["fps"], peer["fps"]), ratio(bare.get("cpu"), peer["cpu"]),
                    ratio(bare.get("fps"), peer["fps"]), ratio(own["cpu"], plain.get("cpu")),
                    ratio(own["fps"], plain.get("fps"))))
    failed = [e for e in drawing["entries"] if "failed" in e]
    if failed:
        lines += ["", "Failed: " + ", ".join("%s on %s" % (e["program"], e["page"]) for e in failed)]
    lines += ["", FIGURES_END]
    return "\n".join(lines)
