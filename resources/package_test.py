#!/usr/bin/env python3
"""Builds the Debian package with cpack from a build folder, unpacks it into a
temporary root and checks what it installs: the control fields, the files and
their places, the desktop entry, the icons, and that the unpacked program
resolves its libraries and opens its window (under a private Xvfb) with the
icon images set.

usage: package_test.py <cpack> <build folder> <resources folder>
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from support.display import Xvfb
from support.pe_file import ICON_SIZES
from support.processes import stop_process
from support.waiting import wait_for

CPACK = BUILD = RESOURCES = None
STARTUP_BOUND = 90  # seconds; a bound on a hung start, not a timing check
RECOMMENDS = ("gstreamer1.0-libav, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, "
              "gstreamer1.0-gl, gstreamer1.0-pulseaudio | gstreamer1.0-alsa")


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=240, **options)


def desktop_entry_groups(text):
    """The keys of each [group] of a desktop entry."""
    groups, current = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = groups.setdefault(line[1:-1], {})
        elif "=" in line and current is not None:
            key, value = line.split("=", 1)
            current[key] = value
    return groups


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="corvane-package-")
        work = Path(cls.folder.name)
        # -B keeps cpack's staging and output out of the build folder.
        built = run([CPACK, "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"),
                     "-B", str(work / "out")])
        if built.returncode != 0:
            cls.folder.cleanup()
            raise AssertionError(f"cpack failed:\n{built.stdout}\n{built.stderr}")
        cls.packages = sorted((work / "out").glob("*.deb"))
        cls.root = work / "root"
        if len(cls.packages) == 1:
            extracted = run(["dpkg-deb", "-x", str(cls.packages[0]), str(cls.root)])
            if extracted.returncode != 0:
                cls.folder.cleanup()
                raise AssertionError(f"dpkg-deb -x failed: {extracted.stderr}")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def package(self):
        self.assertEqual(len(self.packages), 1, f"one package built: {self.packages}")
        return self.packages[0]

    def test_file_name_and_control_fields(self):
        architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(self.package().name, f"corvane_1.1.1_{architecture}.deb")
        expected = [
            ("Package", "corvane"),
            ("Version", "1.1.1"),
            ("Architecture", architecture),
            ("Maintainer", "Corvane developers <dev@corvane.dev>"),
            ("Depends", "libwebkit2gtk-4.1-0, libgtk-3-0, bubblewrap, xdg-dbus-proxy"),
            # The engine's decoders and audio output: video and sound as a
            # browser plays them, even where the engine came without them.
            ("Recommends", RECOMMENDS),
            ("Section", "web"),
        ]
        for field, value in expected:
            with self.subTest(field=field):
                shown = run(["dpkg-deb", "-f", str(self.package()), field])
                self.assertEqual(shown.stdout.strip(), value)
        info = run(["dpkg-deb", "-I", str(self.package())]).stdout
        self.assertRegex(info, r"Description: .+", "a description")

    def test_installs_exactly_the_program_desktop_entry_and_icons(self):
        self.package()
        files = sorted(str(path.relative_to(self.root)) for path in self.root.rglob("*")
                       if not path.is_dir())
        expected = sorted(["usr/bin/corvane", "usr/share/applications/corvane.desktop"] + [
            f"usr/share/icons/hicolor/{size}x{size}/apps/corvane.png" for size in ICON_SIZES])
        self.assertEqual(files, expected)

    def test_program_is_an_executable_elf(self):
        program = self.root / "usr/bin/corvane"
        self.assertTrue(os.access(program, os.X_OK), "executable")
        self.assertEqual(program.read_bytes()[:4], b"\x7fELF")

    def test_icons_are_the_committed_images(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                installed = self.root / f"usr/share/icons/hicolor/{size}x{size}/apps/corvane.png"
                self.assertEqual(installed.read_bytes(), (RESOURCES / f"icon-{size}.png").read_bytes())

    def test_desktop_entry(self):
        entry = self.root / "usr/share/applications/corvane.desktop"
        self.assertEqual(entry.read_bytes(), (RESOURCES / "corvane.desktop").read_bytes())
        groups = desktop_entry_groups(entry.read_text(encoding="utf-8"))
        main = groups.get("Desktop Entry", {})
        for key, value in [("Type", "Application"), ("Name", "Corvane"), ("Exec", "corvane"),
                           ("Icon", "corvane"), ("Categories", "Network;"),
                           ("Actions", "change-server;")]:
            with self.subTest(key=key):
                self.assertEqual(main.get(key), value)
        # The launcher's and the dock's menu for the program: the way back to the setup page.
        self.assertEqual(groups.get("Desktop Action change-server"),
                         {"Name": "更改服务器 / Change server",
                          "Exec": "corvane --change-server"})
        if shutil.which("desktop-file-validate"):
            validated = run(["desktop-file-validate", str(entry)])
            self.assertEqual((validated.returncode, validated.stdout + validated.stderr), (0, ""))

    def test_program_resolves_every_library(self):
        linked = run(["ldd", str(self.root / "usr/bin/corvane")])
        self.assertEqual(linked.returncode, 0, linked.stderr)
        self.assertNotIn("not found", linked.stdout)

    def test_program_opens_its_window_with_the_icons(self):
        program = self.root / "usr/bin/corvane"
        home = Path(self.folder.name) / "home"
        home.mkdir(exist_ok=True)
        runtime = Path(self.folder.name) / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        xvfb = Xvfb(1920, 1080)
        display = xvfb.display
        shell = log = None
        try:
            environment = dict(os.environ, DISPLAY=display, APPDATA=str(home), HOME=str(home),
                               XDG_RUNTIME_DIR=str(runtime))
            environment.pop("WAYLAND_DISPLAY", None)
            log = open(Path(self.folder.name) / "corvane.log", "w+")
            shell = subprocess.Popen([str(program)], env=environment, stdout=log, stderr=log)
            window = self.waitForWindow(display, shell, log)
            # -len: the property is larger than xprop reads by default.
            icon = run(["xprop", "-display", display, "-id", window, "-len", "4000000",
                        "_NET_WM_ICON"]).stdout
            sizes = [int(width) for width, height in re.findall(r"Icon \((\d+) x (\d+)\)", icon)
                     if width == height]
            self.assertEqual(sorted(sizes), sorted(ICON_SIZES), "window icon images")
        finally:
            stop_process(shell, 10)
            xvfb.stop()
            if log:
                log.close()

    def waitForWindow(self, display, shell, log):
        def window():
            if shell.poll() is not None:
                log.seek(0)
                self.fail(f"corvane ended with {shell.returncode}: {log.read()}")
            # xdotool matches without regard to case, which also finds GTK's
            # hidden leader window named "corvane".
            found = run(["xdotool", "search", "--name", "^Corvane$"],
                        env=dict(os.environ, DISPLAY=display))
            for window in found.stdout.split():
                name = run(["xprop", "-display", display, "-id", window, "_NET_WM_NAME"]).stdout
                if name.strip() == '_NET_WM_NAME(UTF8_STRING) = "Corvane"':
                    return window
            return None
        return wait_for(window, f"a window titled Corvane within {STARTUP_BOUND} s",
                        timeout=STARTUP_BOUND, interval=0.2)


def main():
    global CPACK, BUILD, RESOURCES
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    CPACK, BUILD, RESOURCES = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    if not (BUILD / "CPackConfig.cmake").is_file():
        print(f"FAIL: {BUILD} has no CPackConfig.cmake; configure it with CMake first")
        return 1
    program = unittest.main(argv=[sys.argv[0]], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
