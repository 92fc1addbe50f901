#!/usr/bin/env python3
"""The Windows installer (Corvane-<version>-setup.exe) under Wine.

One Wine prefix and one Xvfb screen for the whole run, made for it and
removed after it, with a home folder of its own (Wine links the prefix's
Desktop to $HOME). Every case starts from a prefix without Corvane: no
installation folder, shortcut, uninstall entry or data folder. The cases
install and uninstall silently (/S), read the files, the shortcuts (parsed
as shell link files), the uninstall entry (wine reg query) and the data
folder back, and start the installed Corvane.exe through probe.exe (on
the WebView2 double where its first page matters). The settings file an
administrator presets with /SERVER= is compared with the bytes Corvane's
own writer gives (platform_check.exe).

    installer_test.py --build BUILD_WINDOWS --source SOURCE_DIR [TEST_NAME...]
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from support import suite
from support.cmake_cache import cache_value
from support.settings_text import read_settings
from support.suite import Case
from support.waiting import wait_for
from support.webview2_double import DOUBLE_FAULTS, double_records, double_run
from support.wine_installer import InstallerSession, shell_link
from support.wine_session import started, windows_path

UNINSTALL_KEY = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane"
EXIT_PROGRAM_RUNNING = 32  # ERROR_SHARING_VIOLATION
EXIT_SERVER_REJECTED = 87  # ERROR_INVALID_PARAMETER
EXIT_SETTINGS_NOT_WRITTEN = 29  # ERROR_WRITE_FAULT
SETTINGS = '{\n  "server": "https://corvane.example"\n}'
STABLE_CLIENT = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
BETA_CLIENT = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
PROGRAM_RUNNING_TEXT = ("Corvane 正在运行。请关闭它，然后点击“重试”。\n\n"
                        "Corvane is running. Close it, then click Retry.")
REMOVE_SETTINGS_TEXT = ("同时删除我的设置（服务器地址和浏览器数据） / "
                        "Also remove my settings (the server address and browser data)")
# The wizard's own pages, in English under this Wine; the page after the
# installation's progress follows by itself.
THROUGH_THE_INSTALL = ["click", "Next >", "click", "Install"]
RUNTIME_NOTICE = ["wait", "WebView2 Runtime is required", "messagebox", "answer", "OK"]
SERVER_REJECTED_TEXT = ("/SERVER 给出的服务器地址格式不正确。未安装或更改任何内容。\n\n"
                        "The server address given with /SERVER is not valid. "
                        "Nothing was installed or changed.")


# ------------------------------------------------------------------ the cases


class InstallerUnderWineTest(Case):
    @classmethod
    def setUpClass(cls):
        cls.exe = os.path.join(cls.options.build, "Corvane.exe")
        version = cache_value(cls.options.build, "CMAKE_PROJECT_VERSION")
        cls.version = ".".join(version.split(".")[:3])
        cls.installer = os.path.join(cls.options.build, f"Corvane-{cls.version}-setup.exe")
        cls.probe = os.path.join(cls.options.build, "tests", "wine", "probe.exe")
        cls.wizard_probe = os.path.join(cls.options.build, "tests", "wine", "installer_probe.exe")
        cls.writer = os.path.join(cls.options.build, "tests", "wine", "platform_check.exe")
        for path in (cls.exe, cls.installer, cls.probe, cls.wizard_probe, cls.writer):
            if not os.path.isfile(path):
                raise AssertionError(f"{path} is missing: run `make build-windows`")
        with open(cls.exe, "rb") as f:
            cls.program = f.read()
        download_url = cache_value(cls.options.build, "CORVANE_WEBVIEW2_DOWNLOAD_URL")
        cls.missing_runtime_text = ("需要 Microsoft Edge WebView2 运行时。\n"
                                    f"请从 {download_url} 下载安装后再打开。\n"
                                    "\n"
                                    "Microsoft Edge WebView2 Runtime is required.")
        cls.session = started(InstallerSession())
        cls.folder = os.path.join(cls.session.local_appdata, "Programs", "Corvane")
        cls.data_folder = os.path.join(cls.session.appdata, "CorvaneApp")
        cls.start_menu_link = os.path.join(cls.session.start_menu, "Corvane.lnk")
        cls.desktop_link = os.path.join(cls.session.desktop, "Corvane.lnk")
        cls.other_folder = os.path.join(cls.session.drive_c, "Corvane é folder")

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        """No installation, no shortcut, no uninstall entry, no data folder."""
        for folder in (self.folder, self.data_folder, self.other_folder):
            shutil.rmtree(folder, ignore_errors=True)
        for link in (self.start_menu_link, self.desktop_link):
            if os.path.lexists(link):
                os.remove(link)
        self.session.wine("reg", "delete", UNINSTALL_KEY, "/f", timeout=60)
        self.assertIsNone(self.session.registry_values(UNINSTALL_KEY))

    # -------------------------------------------------------------- steps

    def install(self, *options, expect=0):
        """A silent install; the options join the command line as they are.
        /D= takes the rest of it, unquoted even with spaces; wine would quote
        an argument with spaces, and cmd would read &, % and ^ itself."""
        line = " ".join([windows_path(self.installer), "/S", *options])
        reports = self.wizard(line, [], timeout_ms=120000)
        self.assertEqual(self.step(reports, "exit").get("code"), expect, f"installer {options}")

    def store_settings(self):
        os.makedirs(os.path.join(self.data_folder, "webview"), exist_ok=True)
        with open(os.path.join(self.data_folder, "config.json"), "w", encoding="utf-8") as f:
            f.write(SETTINGS)
        with open(os.path.join(self.data_folder, "webview", "Local State"), "w") as f:
            f.write("{}")

    def settings_file(self):
        return read_settings(self.data_folder)

    def settings_bytes(self):
        """config.json as it is on disk; None when there is none."""
        path = os.path.join(self.data_folder, "config.json")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def written_by_corvane(self, address):
        """The bytes Corvane's own settings writer saves for the address."""
        appdata = tempfile.mkdtemp(prefix="writer-", dir=self.session.folder)
        run = subprocess.run(["wine", self.writer, "saves", "1", address],
                             env=dict(self.session.env,
                                      CORVANE_CHECK_APPDATA=windows_path(appdata)),
                             capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(appdata, "CorvaneApp", "config.json"), "rb") as f:
            return f.read()

    def assertHelperGone(self):
        """The helper ran from the installer's temporary folder, removed at its end."""
        self.assertTrue(os.path.isdir(self.session.temp), self.session.temp)
        left = [os.path.join(folder, name) for folder, _, names in os.walk(self.session.temp)
                for name in names if name.lower() == "server_preset.exe"]
        self.assertEqual(left, [])

    def assertNothingInstalled(self):
        self.assertFalse(os.path.exists(self.folder))
        self.assertFalse(os.path.lexists(self.start_menu_link))
        self.assertFalse(os.path.lexists(self.desktop_link))
        self.assertIsNone(self.session.registry_values(UNINSTALL_KEY))

    def uninstall(self, *options, folder=None):
        """Runs the entry's quiet uninstall command and waits for its end:
        the uninstaller runs on from a copy of itself and removes its own
        file last but for the folder."""
        folder = folder or self.folder
        values = self.session.registry_values(UNINSTALL_KEY)
        self.assertIsNotNone(values, "no uninstall entry")
        kind, command = values["QuietUninstallString"]
        match = re.fullmatch(r'"([^"]+)" (/S)', command)
        self.assertIsNotNone(match, command)
        run = self.session.wine(self.session.unix(match.group(1)), match.group(2), *options)
        self.assertEqual(run.returncode, 0)
        uninstaller = os.path.join(folder, "Uninstall.exe")
        wait_for(lambda: not os.path.exists(uninstaller), "the uninstaller to finish", timeout=60)

    def running(self, exe):
        """Starts exe (it shows the missing-runtime box and waits there);
        returns the probe, its first report and the file that lets it go."""
        release = tempfile.mktemp(prefix="release-", dir=self.session.folder)
        probe = subprocess.Popen(
            ["wine", self.probe, "--exe", self.session.windows(exe) if exe.startswith(self.session.drive_c)
             else windows_path(exe), "--timeout", "60000",
             "messagebox", "waitfile", windows_path(release), "ok"],
            env=self.session.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        box = probe.stdout.readline()
        return probe, box, release

    def stop_running(self, probe, release):
        with open(release, "w"):
            pass
        output, _ = probe.communicate(timeout=90)
        return output

    def wizard(self, command_line, steps, until=None, then=None, timeout_ms=30000):
        """Runs the installer or uninstaller with its pages, through the
        probe's steps; `then` runs once the step `until` has reported.
        Returns the steps' reports."""
        probe = subprocess.Popen(["wine", self.wizard_probe, "--run", command_line,
                                  "--timeout", str(timeout_ms), *steps],
                                 env=self.session.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True, encoding="utf-8")
        lines = []
        try:
            if until is not None:
                for line in probe.stdout:
                    lines.append(line)
                    if line.startswith("{") and json.loads(line)["step"] == until:
                        break
                then()
        finally:
            rest, _ = probe.communicate(timeout=240)
        lines += rest.splitlines()
        reports = [json.loads(line) for line in lines if line.startswith("{")]
        for report in reports:
            self.assertNotEqual(report.get("found"), False, reports)
            self.assertNotEqual(report.get("clicked"), False, reports)
            self.assertNotIn("error", report, reports)
        return reports

    def step(self, reports, name):
        found = [report for report in reports if report["step"] == name]
        self.assertTrue(found, f"no {name} step in {reports}")
        return found[0]

    def register_runtime(self, root, client, version, with_dll=True):
        """A runtime folder as Edge Update records it, the test double in it."""
        folder = os.path.join(tempfile.mkdtemp(prefix="runtime-", dir=self.session.folder), version)
        os.makedirs(os.path.join(folder, "EBWebView", "x64"))
        if with_dll:
            shutil.copy(os.path.join(self.options.build, "tests", "wine", "webview2_double.dll"),
                        os.path.join(folder, "EBWebView", "x64", "EmbeddedBrowserWebView.dll"))
        key = ("HKEY_LOCAL_MACHINE\\Software\\Wow6432Node" if root == "machine"
               else "HKEY_CURRENT_USER\\Software") + "\\Microsoft\\EdgeUpdate\\ClientState\\" + client
        self.session.import_registry(f"[{key}]\r\n\"EBWebView\"={json.dumps(windows_path(folder))}\r\n\r\n")
        self.addCleanup(self.session.import_registry, f"[-{key}]\r\n\r\n")

    # -------------------------------------------------------------- install

    def test_silent_install_puts_program_shortcut_and_uninstall_entry_in_place(self):
        self.install()
        exe = os.path.join(self.folder, "Corvane.exe")
        with open(exe, "rb") as f:
            self.assertEqual(f.read(), self.program, "the built Corvane.exe, unchanged")
        self.assertEqual(sorted(os.listdir(self.folder)), ["Corvane.exe", "Uninstall.exe"])

        target, working_folder, arguments = shell_link(self.start_menu_link)
        self.assertEqual(target, self.session.windows(exe))
        self.assertEqual(working_folder, self.session.windows(self.folder))
        self.assertEqual(arguments, "")
        self.assertFalse(os.path.lexists(self.desktop_link), "a desktop shortcut only when asked")
        self.assertFalse(os.path.exists(self.data_folder), "settings only with /SERVER=")

        folder = self.session.windows(self.folder)
        size = sum(os.path.getsize(os.path.join(self.folder, name))
                   for name in os.listdir(self.folder))
        self.assertEqual(self.session.registry_values(UNINSTALL_KEY), {
            "DisplayName": ("REG_SZ", "Corvane"),
            "DisplayVersion": ("REG_SZ", self.version),
            "Publisher": ("REG_SZ", "Corvane"),
            "DisplayIcon": ("REG_SZ", folder + "\\Corvane.exe,0"),
            "InstallLocation": ("REG_SZ", folder),
            "UninstallString": ("REG_SZ", f'"{folder}\\Uninstall.exe"'),
            "QuietUninstallString": ("REG_SZ", f'"{folder}\\Uninstall.exe" /S'),
            "EstimatedSize": ("REG_DWORD", (size + 1023) // 1024),
            "NoModify": ("REG_DWORD", 1),
            "NoRepair": ("REG_DWORD", 1),
        })

    def test_desktop_shortcut_and_another_folder_on_request(self):
        cases = [
            # (options, installation folder, desktop shortcut)
            (["/DESKTOPSHORTCUT"], self.folder, True),
            (["/D=" + self.session.windows(self.other_folder)], self.other_folder, False),
        ]
        for options, folder, desktop in cases:
            with self.subTest(options=options):
                self.setUp()
                self.install(*options)
                exe = self.session.windows(os.path.join(folder, "Corvane.exe"))
                self.assertTrue(os.path.isfile(os.path.join(folder, "Corvane.exe")))
                self.assertEqual(shell_link(self.start_menu_link)[0], exe)
                if desktop:
                    self.assertEqual(shell_link(self.desktop_link)[:2],
                                     (exe, self.session.windows(folder)))
                else:
                    self.assertFalse(os.path.lexists(self.desktop_link))
                values = self.session.registry_values(UNINSTALL_KEY)
                self.assertEqual(values["InstallLocation"], ("REG_SZ", self.session.windows(folder)))
                self.uninstall(folder=folder)
                self.assertFalse(os.path.exists(folder))
                self.assertFalse(os.path.lexists(self.desktop_link))
                self.assertFalse(os.path.lexists(self.start_menu_link))

    def test_installed_program_starts_and_asks_for_the_runtime(self):
        self.install()
        probe, box, release = self.running(os.path.join(self.folder, "Corvane.exe"))
        output = self.stop_running(probe, release)
        box = json.loads(box)
        self.assertTrue(box["found"], box)
        self.assertEqual((box["caption"], box["text"]), ("Corvane", self.missing_runtime_text))
        self.assertIn('"step":"exit","timedOut":false,"code":0', output)
        self.assertTrue(os.path.isdir(self.data_folder), "the program made its data folder")

    def test_install_over_an_older_installation_replaces_the_program_and_keeps_the_data(self):
        self.install()
        self.store_settings()
        # What an older version left: another program and its version.
        with open(os.path.join(self.folder, "Corvane.exe"), "wb") as f:
            f.write(b"MZ older Corvane")
        self.session.wine("reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "1.0.0", "/f")
        self.install()
        with open(os.path.join(self.folder, "Corvane.exe"), "rb") as f:
            self.assertEqual(f.read(), self.program)
        self.assertEqual(self.session.registry_values(UNINSTALL_KEY)["DisplayVersion"],
                         ("REG_SZ", self.version))
        self.assertEqual(self.settings_file(), SETTINGS)
        self.assertTrue(os.path.exists(os.path.join(self.data_folder, "webview", "Local State")))
        self.assertEqual(sorted(os.listdir(self.folder)), ["Corvane.exe", "Uninstall.exe"])

    def test_an_installation_goes_where_the_earlier_one_is(self):
        self.install("/D=" + self.session.windows(self.other_folder))
        self.install()
        self.assertTrue(os.path.isfile(os.path.join(self.other_folder, "Corvane.exe")))
        self.assertFalse(os.path.exists(self.folder))

    def test_the_end_of_the_install_says_when_the_runtime_is_missing(self):
        cases = [
            # (registered runtimes, the runtime is found)
            ("none", [], False),
            ("the user's runtime", [("user", STABLE_CLIENT, "120.0.2210.91", True)], True),
            ("the machine's Beta", [("machine", BETA_CLIENT, "121.0.2277.83", True)], True),
            ("older than 86.0.616.0", [("user", STABLE_CLIENT, "85.0.564.40", True)], False),
            ("a folder without the runtime library",
             [("machine", STABLE_CLIENT, "122.0.2365.52", False)], False),
            ("not a version", [("user", STABLE_CLIENT, "122.0.2365", True)], False),
        ]
        for name, runtimes, found in cases:
            with self.subTest(name):
                self.setUp()
                for runtime in runtimes:
                    self.register_runtime(*runtime)
                notice = RUNTIME_NOTICE if not found else []
                # Nothing stands in for Corvane.exe's first start at the end.
                untick = ["click", "Run Corvane"] if found else []
                reports = self.wizard(
                    windows_path(self.installer),
                    THROUGH_THE_INSTALL + notice + ["wait", "Completing", "texts"] + untick +
                    ["click", "Finish"])
                self.assertEqual(self.step(reports, "exit")["code"], 0, reports)
                boxes = [r for r in reports if r["step"] == "messagebox"]
                if found:
                    self.assertEqual(boxes, [])
                else:
                    self.assertEqual((boxes[0]["caption"], boxes[0]["text"], boxes[0]["buttons"]),
                                     ("Corvane", self.missing_runtime_text, ["OK"]))
                run_box = [t for t in self.step(reports, "texts")["texts"]
                           if t["text"] == "Run Corvane"]
                self.assertEqual(run_box, [{"text": "Run Corvane", "checked": found}])
                self.assertTrue(os.path.isfile(os.path.join(self.folder, "Corvane.exe")))
                self.doCleanups()

    def test_the_install_asks_to_close_a_running_corvane(self):
        self.install()
        self.store_settings()
        exe = os.path.join(self.folder, "Corvane.exe")
        os.utime(exe, (946684800, 946684800))  # 2000-01-01: the earlier copy
        probe, box, release = self.running(exe)
        self.assertIn('"found":true', box)
        closed = tempfile.mktemp(prefix="closed-", dir=self.session.folder)

        def close_corvane():
            self.assertIn('"step":"exit","timedOut":false,"code":0',
                          self.stop_running(probe, release))
            with open(closed, "w"):
                pass

        try:
            reports = self.wizard(
                windows_path(self.installer),
                ["click", "Next >", "click", "Install", "messagebox",
                 "waitfile", windows_path(closed), "answer", "Retry"] +
                RUNTIME_NOTICE + ["wait", "Completing", "click", "Finish"],
                until="messagebox", then=close_corvane)
        finally:
            if probe.poll() is None:
                self.stop_running(probe, release)
        asked = self.step(reports, "messagebox")
        self.assertEqual((asked["text"], asked["buttons"]), (PROGRAM_RUNNING_TEXT, ["Retry", "Cancel"]))
        self.assertEqual(self.step(reports, "exit")["code"], 0, reports)
        self.assertNotEqual(os.path.getmtime(exe), 946684800, "replaced once Corvane ended")
        with open(exe, "rb") as f:
            self.assertEqual(f.read(), self.program)
        self.assertEqual(self.settings_file(), SETTINGS)

    def test_uninstall_pages_keep_or_remove_the_settings(self):
        for tick in (False, True):
            with self.subTest(remove_settings=tick):
                self.setUp()
                self.install()
                self.store_settings()
                folder = self.session.windows(self.folder)
                reports = self.wizard(
                    f'"{folder}\\Uninstall.exe" _?={folder}',
                    ["wait", "Also remove my settings", "texts"] +
                    (["click", REMOVE_SETTINGS_TEXT] if tick else []) +
                    ["click", "Uninstall", "wait", "Completed", "click", "Close"])
                self.assertEqual(self.step(reports, "exit").get("code"), 0, reports)
                box = [t for t in self.step(reports, "texts")["texts"]
                       if t["text"] == REMOVE_SETTINGS_TEXT]
                self.assertEqual(box, [{"text": REMOVE_SETTINGS_TEXT, "checked": False}])
                # In place (_?=), the uninstaller cannot remove its own file.
                self.assertEqual(os.listdir(self.folder), ["Uninstall.exe"])
                self.assertFalse(os.path.lexists(self.start_menu_link))
                self.assertIsNone(self.session.registry_values(UNINSTALL_KEY))
                self.assertEqual(self.settings_file(), None if tick else SETTINGS)
                self.assertEqual(os.path.exists(self.data_folder), not tick)

    # -------------------------------------------------------------- preset server

    def test_server_given_to_a_silent_install_is_stored_as_corvane_writes_it(self):
        cases = [
            # (options, the address stored, the installation folder)
            (["/SERVER=ERP.example.com:8443/app/"], "https://ERP.example.com:8443/app",
             self.folder),
            (['"/SERVER=http://192.0.2.9/my app/"'], "http://192.0.2.9/my app", self.folder),
            (['/server=" HTTP://192.0.2.9/my app"'], "http://192.0.2.9/my app", self.folder),
            # Split by the system's rules (\" a quote, "..." a quoted part);
            # nothing in it is read as NSIS text or by a shell.
            (['/SERVER=http://a\\"b/$INSTDIR$\\n&x"y z"\\'],
             'http://a"b/$INSTDIR$\\n&xy z\\', self.folder),
            (["/DESKTOPSHORTCUT", "/SERVER=192.0.2.9:8000",
              "/D=" + self.session.windows(self.other_folder)], "https://192.0.2.9:8000",
             self.other_folder),
        ]
        for options, address, folder in cases:
            with self.subTest(options=options):
                self.setUp()
                self.install(*options)
                self.assertEqual(self.settings_bytes(), self.written_by_corvane(address))
                self.assertEqual(sorted(os.listdir(folder)), ["Corvane.exe", "Uninstall.exe"],
                                 "the helper is not installed")
                self.assertHelperGone()
        self.assertEqual(self.written_by_corvane("https://ERP.example.com:8443/app"),
                         b'{\n  "server": "https://ERP.example.com:8443/app"\n}')

    def test_the_installed_program_opens_the_preset_address(self):
        self.register_runtime("user", STABLE_CLIENT, "120.0.2210.91")
        self.install("/SERVER=ERP.example.com:8443/app/")
        folder = tempfile.mkdtemp(prefix="run-", dir=self.session.folder)
        variables, log, ready = double_run(folder, ["close"])
        run = subprocess.run(
            ["wine", self.probe, "--exe", self.session.windows(os.path.join(self.folder, "Corvane.exe")),
             "--timeout", "60000", "waitfile", windows_path(ready)],
            env=dict(self.session.env, **variables), capture_output=True, text=True, timeout=120)
        self.assertIn('"step":"exit","timedOut":false,"code":0', run.stdout)
        records = double_records(log)
        self.assertEqual([r for r in records if r[0] in DOUBLE_FAULTS], [])
        pages = [r for r in records if r[0] in ("Navigate", "NavigateToString")]
        self.assertEqual(pages[0][:2], ["Navigate", "https://ERP.example.com:8443/app"], records)

    def test_over_an_installation_server_replaces_the_address_and_no_server_keeps_it(self):
        self.install("/SERVER=ERP.example.com:8443/app/")
        preset = self.settings_bytes()
        self.assertEqual(preset, self.written_by_corvane("https://ERP.example.com:8443/app"))
        os.makedirs(os.path.join(self.data_folder, "webview"))
        with open(os.path.join(self.data_folder, "webview", "Local State"), "w") as f:
            f.write("{}")
        self.install()
        self.assertEqual(self.settings_bytes(), preset)
        self.install("/SERVER=http://192.0.2.9:8000")
        self.assertEqual(self.settings_bytes(), self.written_by_corvane("http://192.0.2.9:8000"))
        self.assertTrue(os.path.exists(os.path.join(self.data_folder, "webview", "Local State")))

    def test_a_rejected_server_stops_the_install_before_anything_changes(self):
        rejected = [
            '/SERVER="ERP example.com"',  # a space in the host
            "/SERVER=",
            "/SERVER",
            "/SERVER=http://192.0.2.9/%zz",
            "/SERVER=ERP.example.com /SERVER=http://192.0.2.9",
            # Longer than an NSIS string: cut short, it would be another address.
            "/SERVER=https://ERP.example.com/" + "a" * 1100,
        ]
        for option in rejected:
            for earlier in (False, True):
                with self.subTest(option=option[:60], over_an_installation=earlier):
                    self.setUp()
                    if earlier:
                        self.install()
                        self.store_settings()
                        exe = os.path.join(self.folder, "Corvane.exe")
                        with open(exe, "wb") as f:
                            f.write(b"MZ older Corvane")
                    self.install(option, expect=EXIT_SERVER_REJECTED)
                    if earlier:
                        self.assertEqual(self.settings_bytes(), SETTINGS.encode())
                        with open(exe, "rb") as f:
                            self.assertEqual(f.read(), b"MZ older Corvane")
                    else:
                        self.assertNothingInstalled()
                        self.assertFalse(os.path.exists(self.data_folder))
                    self.assertHelperGone()

    def test_a_settings_file_that_cannot_be_written_stops_the_install(self):
        os.makedirs(os.path.join(self.data_folder, "config.json"))  # a folder in the way
        self.install("/SERVER=ERP.example.com", expect=EXIT_SETTINGS_NOT_WRITTEN)
        self.assertNothingInstalled()
        self.assertTrue(os.path.isdir(os.path.join(self.data_folder, "config.json")))

    def test_server_given_to_the_install_with_pages(self):
        accepted = self.wizard(
            windows_path(self.installer) + " /SERVER=ERP.example.com:8443/app/",
            THROUGH_THE_INSTALL + RUNTIME_NOTICE + ["wait", "Completing", "click", "Finish"])
        self.assertEqual(self.step(accepted, "exit")["code"], 0, accepted)
        self.assertEqual(self.settings_bytes(),
                         self.written_by_corvane("https://ERP.example.com:8443/app"))

        self.setUp()
        # Refused before the first page: the message box is the only window.
        refused = self.wizard(
            windows_path(self.installer) + ' /SERVER="ERP example.com"',
            ["wait", "Nothing was installed", "texts", "answer", "OK"])
        self.assertCountEqual(self.step(refused, "texts")["texts"],
                              [{"text": SERVER_REJECTED_TEXT}, {"text": "OK"}])
        self.assertEqual(self.step(refused, "exit")["code"], EXIT_SERVER_REJECTED, refused)
        self.assertNothingInstalled()
        self.assertIsNone(self.settings_bytes())

    # -------------------------------------------------------------- uninstall

    def test_silent_uninstall_removes_everything_but_the_data(self):
        self.install("/DESKTOPSHORTCUT")
        self.store_settings()
        self.uninstall()
        self.assertFalse(os.path.exists(self.folder))
        self.assertTrue(os.path.isdir(os.path.dirname(self.folder)), "Programs stays")
        self.assertFalse(os.path.lexists(self.start_menu_link))
        self.assertFalse(os.path.lexists(self.desktop_link))
        self.assertIsNone(self.session.registry_values(UNINSTALL_KEY))
        self.assertEqual(self.settings_file(), SETTINGS)
        self.assertTrue(os.path.exists(os.path.join(self.data_folder, "webview", "Local State")))

    def test_uninstall_with_remove_settings_removes_the_data_folder(self):
        self.install()
        self.store_settings()
        self.uninstall("/REMOVESETTINGS")
        self.assertFalse(os.path.exists(self.folder))
        self.assertFalse(os.path.exists(self.data_folder))
        self.assertTrue(os.path.isdir(self.session.appdata))
        self.assertIsNone(self.session.registry_values(UNINSTALL_KEY))

    def test_uninstall_leaves_other_files_in_a_chosen_folder(self):
        os.makedirs(self.other_folder)
        keep = os.path.join(self.other_folder, "notes.txt")
        with open(keep, "w") as f:
            f.write("mine")
        self.install("/D=" + self.session.windows(self.other_folder))
        self.uninstall(folder=self.other_folder)
        self.assertEqual(os.listdir(self.other_folder), ["notes.txt"])
        self.assertIsNone(self.session.registry_values(UNINSTALL_KEY))

    # -------------------------------------------------------------- running program

    def test_a_running_corvane_stops_silent_install_and_uninstall(self):
        self.install()
        self.store_settings()
        exe = os.path.join(self.folder, "Corvane.exe")
        probe, box, release = self.running(exe)
        try:
            self.assertIn('"found":true', box)
            uninstaller = os.path.join(self.folder, "Uninstall.exe")
            mtime = os.path.getmtime(exe)
            self.install(expect=EXIT_PROGRAM_RUNNING)
            self.assertEqual(os.path.getmtime(exe), mtime, "the running program stays")
            # In place (_?=), so the exit code is the uninstaller's own.
            run = self.session.wine(uninstaller, "/S", "_?=" + self.session.windows(self.folder))
            self.assertEqual(run.returncode, EXIT_PROGRAM_RUNNING)
            self.assertEqual(sorted(os.listdir(self.folder)), ["Corvane.exe", "Uninstall.exe"])
            self.assertTrue(os.path.lexists(self.start_menu_link))
            self.assertIsNotNone(self.session.registry_values(UNINSTALL_KEY))
        finally:
            output = self.stop_running(probe, release)
        self.assertIn('"step":"exit","timedOut":false,"code":0', output)
        self.assertEqual(self.settings_file(), SETTINGS)
        with open(exe, "wb") as f:
            f.write(b"MZ older Corvane")
        self.install()
        with open(exe, "rb") as f:
            self.assertEqual(f.read(), self.program, "installed once Corvane has ended")

    def test_a_corvane_running_from_elsewhere_does_not_stop_the_install(self):
        self.install()
        elsewhere = tempfile.mkdtemp(prefix="portable-", dir=self.session.folder)
        shutil.copy(self.exe, elsewhere)
        probe, box, release = self.running(os.path.join(elsewhere, "Corvane.exe"))
        try:
            self.assertIn('"found":true', box)
            self.install()
        finally:
            self.stop_running(probe, release)


def main():
    return suite.main(suite.wine_parser(__doc__), "wine_installer")


if __name__ == "__main__":
    sys.exit(main())
