#!/usr/bin/env python3
"""Checks that the icon generator still draws the committed images, byte for
byte, so the artwork in git is always the one the program draws.

usage: icon_images_test.py <icon_generator> <resources folder>
"""

import subprocess
import sys
import tempfile
from pathlib import Path

FILES = ["icon-256.png", "icon-48.png", "icon-32.png", "icon-16.png", "corvane.ico"]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    generator, committed = Path(sys.argv[1]), Path(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="corvane-icons-") as folder:
        run = subprocess.run([str(generator), folder], capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            print(f"FAIL: {generator} exited with {run.returncode}: {run.stderr.strip()}")
            return 1
        produced = sorted(path.name for path in Path(folder).iterdir())
        if produced != sorted(FILES):
            print(f"FAIL: the generator wrote {produced}, expected {sorted(FILES)}")
            return 1
        failures = 0
        for name in FILES:
            drawn = (Path(folder) / name).read_bytes()
            stored = (committed / name).read_bytes()
            if drawn == stored:
                print(f"ok   {name} ({len(stored)} bytes)")
            else:
                failures += 1
                print(f"FAIL {name}: drawn {len(drawn)} bytes differ from the committed "
                      f"{len(stored)} bytes")
    if failures:
        print(f"Redraw the committed images with `{generator} {committed}` and commit them.")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
