"""Runs of Corvane.exe under Wine through probe.exe (tests/wine/probe.cpp),
on the WebView2 double or none: what each start showed, recorded and wrote."""

import json
import os
import re
import shutil
import subprocess
import tempfile

from support.cmake_cache import cache_value
from support.settings_text import read_settings
from support.suite import Case
from support.webview2_double import DOUBLE_FAULTS, DOUBLE_LEAKS, double_records, double_run
from support.wine_session import WineSession, started, windows_path

LOG_LINE = re.compile(r"^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} (.*)$")


class Run:
    """What one start of Corvane.exe showed, recorded and wrote."""

    def __init__(self, steps, records, stderr, appdata):
        self.steps = steps
        self.records = records
        self.stderr = stderr
        self.appdata = appdata

    def step(self, name):
        found = [s for s in self.steps if s.get("step") == name]
        assert found, f"no {name} step in {self.steps}"
        return found[0]

    @property
    def exit_code(self):
        end = self.step("exit")
        assert not end["timedOut"], f"Corvane.exe did not end: {self.steps}"
        return end["code"]

    def calls(self, name):
        return [r for r in self.records if r[0] == name]

    def index(self, record):
        return self.records.index(record)

    def log_messages(self):
        lines = self.stderr.split("\n")
        after_last = lines.pop()
        assert after_last == "", f"log does not end with a line feed: {self.stderr!r}"
        messages = []
        for line in lines:
            match = LOG_LINE.match(line)
            assert match, f"not a log line: {line!r}"
            messages.append(match.group(1))
        return messages

    @property
    def data_folder(self):
        return os.path.join(self.appdata, "CorvaneApp")

    def settings_file(self):
        return read_settings(self.data_folder)


class HostCase(Case):
    """Corvane.exe under Wine, started through probe.exe in a fresh folder
    of the suite's one Wine session (cls.session) per case."""

    @classmethod
    def setUpClass(cls):
        cls.exe = os.path.join(cls.options.build, "Corvane.exe")
        cls.tests = os.path.join(cls.options.build, "tests", "wine")
        for path in (cls.exe, os.path.join(cls.tests, "webview2_double.dll"),
                     os.path.join(cls.tests, "loader_without_entry.dll"),
                     os.path.join(cls.tests, "probe.exe")):
            if not os.path.isfile(path):
                raise AssertionError(f"{path} is missing: run `make build-windows`")
        cls.download_url = cache_value(cls.options.build, "CORVANE_WEBVIEW2_DOWNLOAD_URL")
        cls.default_server = cache_value(cls.options.build, "CORVANE_DEFAULT_SERVER")
        cls.session = started(WineSession())

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    # ------------------------------------------------------------ running

    def start(self, steps=(), loader="double", script=(), fail=None, hold=None, before=None,
              stored=None, read_only=False, timeout_ms=20000, during=None, variables=None):
        """Runs the probe's steps on one start; `during` runs while it does.
        With hold="controller" the step "release" lets the held controller be
        created; without that step it never is. `variables` are further
        environment variables of the program."""
        folder = tempfile.mkdtemp(prefix="case-", dir=self.session.folder)
        shutil.copy(self.exe, folder)
        if loader == "double":
            shutil.copy(os.path.join(self.tests, "webview2_double.dll"),
                        os.path.join(folder, "WebView2Loader.dll"))
        elif loader == "without entry":
            shutil.copy(os.path.join(self.tests, "loader_without_entry.dll"),
                        os.path.join(folder, "WebView2Loader.dll"))
        # Not there yet: the program makes the whole data folder path.
        appdata = os.path.join(folder, "Roaming é☃", "nested")
        if stored is not None:
            os.makedirs(os.path.join(appdata, "CorvaneApp"))
            settings = os.path.join(appdata, "CorvaneApp", "config.json")
            with open(settings, "w", encoding="utf-8") as f:
                f.write(stored)
            if read_only:
                os.chmod(settings, 0o444)
        double_variables, log, ready = double_run(folder, script)
        env = dict(self.session.env, **double_variables)
        env["CORVANE_DOUBLE_WATCH"] = windows_path(os.path.join(appdata, "CorvaneApp",
                                                                "config.json"))
        if fail:
            env["CORVANE_DOUBLE_FAIL"] = fail
        if hold:
            env["CORVANE_DOUBLE_HOLD"] = hold
        release = os.path.join(folder, "release")
        if "release" in steps:
            env["CORVANE_DOUBLE_RELEASE"] = windows_path(release)
        if before:
            env["CORVANE_DOUBLE_BEFORE"] = before
        env.update(variables or {})
        stderr_file = os.path.join(folder, "stderr.txt")
        command = ["wine", os.path.join(self.tests, "probe.exe"),
                   "--exe", windows_path(os.path.join(folder, "Corvane.exe")),
                   "--appdata", windows_path(appdata),
                   "--stderr", windows_path(stderr_file),
                   "--timeout", str(timeout_ms)]
        for step in steps:
            if step == "ready":
                command += ["waitfile", windows_path(ready)]
            elif step == "release":
                command += ["makefile", windows_path(release)]
            else:
                command.append(step)
        probe = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        try:
            if during is not None:
                during()
        finally:
            try:
                output, _ = probe.communicate(timeout=120)
            except subprocess.TimeoutExpired:
                probe.kill()
                output, _ = probe.communicate(timeout=30)
        lines = output.decode("utf-8", "replace").splitlines()
        steps_seen = [json.loads(line) for line in lines if line.startswith("{")]
        records = double_records(log)
        stderr = ""
        if os.path.exists(stderr_file):
            with open(stderr_file, "rb") as f:
                stderr = f.read().decode("utf-8", "replace")
        run = Run(steps_seen, records, stderr, appdata)
        for waited in (s for s in steps_seen if s.get("step") == "waitfile"):
            self.assertTrue(waited["exists"], f"start-up never reached the message loop: "
                            f"{steps_seen} {records} {stderr!r}")
        self.assertEqual([r for r in records if r[0] in DOUBLE_FAULTS], [],
                         f"the double found faults: {stderr!r}")
        ended = [s for s in steps_seen if s.get("step") == "exit" and not s["timedOut"]]
        if ended and ended[0]["code"] == 0:
            self.assertEqual([r for r in records if r[0] in DOUBLE_LEAKS], [],
                             "still held at the end of a normal run")
        return run
