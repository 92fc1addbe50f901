#!/usr/bin/env python3
"""The per-machine installer (Corvane-<version>.msi) under Wine.

One Wine prefix for the run; every case starts without Corvane installed.
Installs and uninstalls with msiexec /qn, reads the files, the shortcut,
the machine default and the entry in Installed apps back, and starts the
installed Corvane.exe on the WebView2 double. The upgrades are the same
package built as the next two versions (tests/wine/CMakeLists.txt).

    msi_test.py --build BUILD_WINDOWS --source SOURCE_DIR [TEST_NAME...]
"""

import os
import shutil
import subprocess
import sys
import tempfile

from support import suite
from support.cmake_cache import cache_value
from support.suite import Case
from support.webview2_double import DOUBLE_FAULTS, double_records, double_run
from support.wine_installer import InstallerSession, shell_link
from support.wine_msi import (MACHINE_KEY, installed_apps_entry, msiexec, package_table,
                              product_code)
from support.wine_session import started, windows_path

INSTALL_FAILURE = 1603  # ERROR_INSTALL_FAILURE
SERVER = "erp.example.com:8443/app/"
CANONICAL = "https://erp.example.com:8443/app"


class MsiUnderWineTest(Case):
    @classmethod
    def setUpClass(cls):
        build = cls.options.build
        version = cache_value(build, "CMAKE_PROJECT_VERSION").split(".")
        major, minor, patch = version[0], version[1], int(version[2])
        cls.msi = os.path.join(build, f"Corvane-{major}.{minor}.{patch}.msi")
        cls.upgrades = [os.path.join(build, "tests", "wine", f"Corvane-{major}.{minor}.{patch + n}.msi")
                        for n in (1, 2)]
        cls.probe = os.path.join(build, "tests", "wine", "probe.exe")
        cls.installer_probe = os.path.join(build, "tests", "wine", "installer_probe.exe")
        cls.double = os.path.join(build, "tests", "wine", "webview2_double.dll")
        for path in [cls.msi, *cls.upgrades, cls.probe, cls.installer_probe, cls.double]:
            if not os.path.isfile(path):
                raise AssertionError(f"{path} is missing: run `make build-windows`")
        with open(os.path.join(build, "Corvane.exe"), "rb") as f:
            cls.program = f.read()
        cls.session = started(InstallerSession())
        cls.folder = os.path.join(cls.session.drive_c, "Program Files", "Corvane")

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def setUp(self):
        self.log = os.path.join(tempfile.mkdtemp(dir=self.session.folder), "msi.log")
        self.addCleanup(self.remove_every_version)

    def remove_every_version(self):
        for msi in [self.msi, *self.upgrades]:
            msiexec(self.session, self.installer_probe, "/x", windows_path(msi), "/qn")
        self.assertNothingInstalled()

    # -------------------------------------------------------------- steps

    def install(self, msi, *properties, expect=0):
        code = msiexec(self.session, self.installer_probe, "/i", windows_path(msi), "/qn",
                       *properties, log=self.log)
        self.assertEqual(code, expect, self.log_lines("Corvane"))

    def log_lines(self, containing):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return [line for line in f.read().splitlines() if containing in line]

    def shortcut(self):
        """The Start menu shortcut, where this installation's ProgramMenuFolder is."""
        folder = [line.split(" = ", 1)[1] for line in self.log_lines("Property(S): ProgramMenuFolder")]
        return os.path.join(self.session.unix(folder[0]), "Corvane.lnk")

    def entries(self):
        """The Installed apps entries named Corvane: {product code: values}."""
        found = {}
        for msi in [self.msi, *self.upgrades]:
            values = installed_apps_entry(self.session, product_code(msi))
            if values is not None and values.get("DisplayName") == "Corvane":
                found[product_code(msi)] = values
        return found

    def machine_default(self):
        values = self.session.registry_values(MACHINE_KEY) or {}
        return values.get("DefaultServer", (None, None))[1]

    def installed_program(self):
        with open(os.path.join(self.folder, "Corvane.exe"), "rb") as f:
            return f.read()

    def first_page_of_the_installed_program(self):
        """Corvane.exe as installed, for a user with nothing stored, on the
        double as WebView2Loader.dll beside it."""
        loader = os.path.join(self.folder, "WebView2Loader.dll")
        shutil.copy(self.double, loader)
        try:
            run_folder = tempfile.mkdtemp(prefix="run-", dir=self.session.folder)
            variables, log, ready = double_run(run_folder, ["close"])
            appdata = os.path.join(run_folder, "appdata")
            run = subprocess.run(
                ["wine", self.probe, "--exe", self.session.windows(os.path.join(self.folder, "Corvane.exe")),
                 "--appdata", windows_path(appdata), "--timeout", "60000", "waitfile", windows_path(ready)],
                env=dict(self.session.env, **variables), capture_output=True, text=True, timeout=120)
        finally:
            os.remove(loader)
        self.assertIn('"step":"exit","timedOut":false,"code":0', run.stdout)
        records = double_records(log)
        self.assertEqual([r for r in records if r[0] in DOUBLE_FAULTS], [])
        self.assertFalse(os.path.exists(os.path.join(appdata, "CorvaneApp", "config.json")))
        pages = [r for r in records if r[0] in ("Navigate", "NavigateToString")]
        return pages[0][:2]

    def assertNothingInstalled(self):
        self.assertFalse(os.path.exists(self.folder))
        self.assertIsNone(self.session.registry_values(MACHINE_KEY))
        self.assertEqual(self.entries(), {})

    # -------------------------------------------------------------- cases

    def test_the_package_is_for_every_user_of_the_machine(self):
        properties = {row["Property"]: row["Value"] for row in package_table(self.msi, "Property")}
        self.assertEqual(properties["ALLUSERS"], "1")
        shortcuts = package_table(self.msi, "Shortcut")
        self.assertEqual([(s["Directory_"], s["Name"], s["Target"]) for s in shortcuts],
                         [("ProgramMenuFolder", "Corvane", "[INSTALLDIR]Corvane.exe")])

    def test_install_with_server_opens_it_and_uninstall_removes_everything(self):
        self.install(self.msi, "SERVER=" + SERVER)
        self.assertEqual(self.installed_program(), self.program)
        link = self.shortcut()
        self.assertEqual(shell_link(link)[0].lower(),
                         self.session.windows(os.path.join(self.folder, "Corvane.exe")).lower())
        self.assertEqual(self.machine_default(), CANONICAL)
        entries = self.entries()
        self.assertEqual(list(entries), [product_code(self.msi)])
        self.assertEqual(entries[product_code(self.msi)]["Publisher"], "Corvane")
        self.assertEqual(self.first_page_of_the_installed_program(), ["Navigate", CANONICAL])
        self.assertEqual(msiexec(self.session, self.installer_probe, "/x", windows_path(self.msi),
                                 "/qn"), 0)
        self.assertNothingInstalled()
        self.assertFalse(os.path.lexists(link))

    def test_a_rejected_server_fails_the_install_with_nothing_installed(self):
        for server in ("http://bad host", "http://"):
            with self.subTest(server):
                self.install(self.msi, 'SERVER="%s"' % server, expect=INSTALL_FAILURE)
                self.assertNothingInstalled()
                self.assertEqual(
                    self.log_lines("Corvane: the SERVER address is not valid"),
                    ['Corvane: the SERVER address is not valid, nothing is installed: "%s"'
                     % server])

    def test_an_upgrade_replaces_the_program_and_keeps_the_machine_default(self):
        self.install(self.msi, "SERVER=" + SERVER)
        # An older program in its place, to see that the new one goes in.
        with open(os.path.join(self.folder, "Corvane.exe"), "wb") as f:
            f.write(b"the earlier version")
        self.install(self.upgrades[0])
        self.assertEqual(self.installed_program(), self.program)
        self.assertEqual(self.machine_default(), CANONICAL)
        self.assertEqual(list(self.entries()), [product_code(self.upgrades[0])])
        with self.subTest("a new SERVER replaces it"):
            self.install(self.upgrades[1], "SERVER=http://erp2.example.com")
            self.assertEqual(self.machine_default(), "http://erp2.example.com")
            self.assertEqual(list(self.entries()), [product_code(self.upgrades[1])])
            self.assertEqual(self.first_page_of_the_installed_program(),
                             ["Navigate", "http://erp2.example.com"])
        with self.subTest("an older version over it is refused"):
            self.install(self.msi, "SERVER=" + SERVER, expect=INSTALL_FAILURE)
            self.assertEqual(list(self.entries()), [product_code(self.upgrades[1])])
            self.assertEqual(self.machine_default(), "http://erp2.example.com")


def main():
    return suite.main(suite.wine_parser(__doc__), "wine_msi")


if __name__ == "__main__":
    sys.exit(main())
