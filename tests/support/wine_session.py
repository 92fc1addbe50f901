"""One Wine prefix on one Xvfb screen, shared by every case of a suite."""

import os
import shutil
import subprocess
import tempfile

from support.display import Xvfb


def windows_path(path):
    """Wine's drive Z: is the root of the Unix file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_environment(prefix, base=None):
    """The variables of a Wine run in prefix, on the base environment given
    (this one's), without any Wine or double settings of the caller's."""
    env = {key: value for key, value in (os.environ if base is None else base).items()
           if not key.startswith(("WINE", "CORVANE_DOUBLE_"))}
    env.update({
        "WINEPREFIX": prefix,
        "WINEARCH": "win64",
        "WINEDEBUG": "-all",
        # No Mono or Gecko installer dialogs while the prefix is made.
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
    })
    return env


class WineSession:
    """A folder of the suite's own, its Xvfb and a fresh prefix in it."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="corvane-wine-")
        self.xvfb = None
        self.env = None

    def base_environment(self):
        """What Wine starts from: this environment, with no display of its own."""
        return {key: value for key, value in os.environ.items() if key != "DISPLAY"}

    def start(self):
        self.xvfb = Xvfb()
        env = wine_environment(os.path.join(self.folder, "prefix"), self.base_environment())
        # Command lines and paths cross into Wine as UTF-8.
        env.update(DISPLAY=self.xvfb.display, LANG="C.UTF-8")
        self.env = env
        subprocess.run(["wineboot", "--init"], env=self.env, check=True, timeout=240,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "--wait"], env=self.env, timeout=120)

    def stop(self):
        if self.env is not None:
            subprocess.run(["wineserver", "--kill"], env=self.env, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.xvfb is not None:
            self.xvfb.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def import_registry(self, text):
        path = os.path.join(self.folder, "keys.reg")
        with open(path, "w", encoding="utf-16") as f:
            f.write("Windows Registry Editor Version 5.00\r\n\r\n" + text)
        subprocess.run(["wine", "regedit", "/S", windows_path(path)], env=self.env, check=True,
                       timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def started(session):
    """The session, started; stopped again when it cannot start."""
    try:
        session.start()
    except BaseException:
        session.stop()
        raise
    return session
