"""Starting and ending the helper processes of a suite."""

import ctypes
import os
import select
import signal
import subprocess
import sys
import time

from support.waiting import WAIT


def die_with_parent():
    """Run in a child before exec: it is killed when this driver dies, however."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL, 0, 0, 0)  # PR_SET_PDEATHSIG


def stop_process(process, timeout=WAIT):
    """SIGTERM, then SIGKILL once it has not ended within timeout."""
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def read_line(fd, what, timeout=WAIT, process=None):
    """One line a starting process writes to fd (then closed here), read
    against a deadline that fires even when the process hangs without
    writing or closing it."""
    text = b""
    deadline = time.monotonic() + timeout
    try:
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise RuntimeError("%s did not start within %d s" % (what, timeout))
            chunk = os.read(fd, 256)
            if not chunk:
                code = process.poll() if process is not None else None
                raise RuntimeError("%s ended at start%s" % (
                    what, "" if code is None else " with status %d" % code))
            text += chunk
    finally:
        os.close(fd)
    return text.decode().strip()


def start_announcing(command, what, timeout=WAIT, **options):
    """Starts a daemon that writes one line to the file descriptor put in
    place of "{fd}" in its command once it serves (Xvfb's -displayfd,
    dbus-daemon's --print-address); the process and that line. It is in a
    session of its own and dies with this driver."""
    read_end, write_end = os.pipe()
    command = [part.replace("{fd}", str(write_end)) for part in command]
    try:
        process = subprocess.Popen(command, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True,
                                   preexec_fn=die_with_parent, **options)
    except BaseException:
        os.close(read_end)
        raise
    finally:
        os.close(write_end)
    try:
        return process, read_line(read_end, what, timeout, process)
    except BaseException:
        stop_process(process, 10)
        raise


def python_with_gi(required=True):
    """An interpreter that has GObject introspection: this one, or Debian's;
    None when there is none and it is not required."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if subprocess.run([candidate, "-c", "import gi"], capture_output=True).returncode == 0:
            return candidate
    if not required:
        return None
    raise RuntimeError("no Python with python3-gi (scripts/setup.sh installs it)")


def descendants(pid):
    """Every process below pid, as /proc lists the children of its threads."""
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
