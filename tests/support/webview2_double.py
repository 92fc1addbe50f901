"""The test double of the WebView2 Runtime (tests/wine/webview2_double_*):
the script it runs and the record of every call it received."""

import json
import os

from support.wine_session import windows_path

# What the strict double records when the program breaks a rule of the
# runtime, in any run (see webview2_double.h).
DOUBLE_FAULTS = ("overReleased", "usedAfterRelease", "calledAfterClose", "handlerRefused",
                 "badQueryInterface", "handlerNotHeldByCaller", "missingScripts",
                 "handlerStillAttached", "closedWithoutParent", "exitInsideCallback",
                 "noExitWatch", "wrongThread", "unexpected")
# What it records of a run that ended normally and still held something.
DOUBLE_LEAKS = ("leaked", "handlerNotReleased")


def double_run(folder, script=()):
    """Prepares one run of a program on the WebView2 double in folder: its
    script, "ready" first (the end of start-up: the file `ready` appears).
    Gives the double's environment variables, its record file and that file."""
    log = os.path.join(folder, "calls.log")
    script_file = os.path.join(folder, "script.txt")
    ready = os.path.join(folder, "ready")
    with open(script_file, "w", encoding="utf-8") as f:
        # The double runs the script from the message loop.
        f.write("".join(line + "\n" for line in ["ready"] + list(script)))
    variables = {
        "CORVANE_DOUBLE_LOG": windows_path(log),
        "CORVANE_DOUBLE_SCRIPT": windows_path(script_file),
        "CORVANE_DOUBLE_READY": windows_path(ready),
    }
    return variables, log, ready


def double_records(log):
    """What the double recorded, one list per call; [] when it recorded nothing."""
    if not os.path.exists(log):
        return []
    with open(log, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]
