"""The Wine session of the installer suite, with a home folder of its own,
its registry read back, and the shell link files the installer makes."""

import os
import re
import struct
import subprocess

from support.wine_session import WineSession, windows_path


class InstallerSession(WineSession):
    """The shared Wine session, with a home folder inside the run's folder."""

    def base_environment(self):
        # Wine links the prefix's Desktop to $HOME: one inside the run's folder.
        env = super().base_environment()
        env["HOME"] = os.path.join(self.folder, "home")
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DESKTOP_DIR"):
            env.pop(name, None)
        return env

    def start(self):
        os.makedirs(os.path.join(self.folder, "home"))
        super().start()
        # No menu entries for the shortcuts in the home folder either.
        self.env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
        self.drive_c = os.path.join(self.env["WINEPREFIX"], "drive_c")
        users = [name for name in os.listdir(os.path.join(self.drive_c, "users"))
                 if name != "Public"]
        assert len(users) == 1, users
        self.user = users[0]
        profile = os.path.join(self.drive_c, "users", self.user)
        self.local_appdata = os.path.join(profile, "AppData", "Local")
        self.appdata = os.path.join(profile, "AppData", "Roaming")
        self.start_menu = os.path.join(self.appdata, "Microsoft", "Windows", "Start Menu",
                                       "Programs")
        self.desktop = os.path.join(profile, "Desktop")
        # Where the installer unpacks its helper.
        temp = self.wine("cmd", "/c", "echo %TEMP%", timeout=60).stdout.decode().strip()
        self.temp = self.unix(temp)

    def windows(self, path):
        """C:\\... for a path inside drive_c."""
        relative = os.path.relpath(path, self.drive_c)
        assert not relative.startswith(".."), path
        return "C:\\" + relative.replace("/", "\\")

    def unix(self, path):
        assert path[:3].upper() == "C:\\", path
        return os.path.join(self.drive_c, *path[3:].split("\\"))

    def wine(self, *command, timeout=120):
        return subprocess.run(["wine", *command], env=self.env, capture_output=True,
                              timeout=timeout)

    def registry_values(self, key):
        """{name: (type, data)} of one key, None when it does not exist.
        Exported, since reg query prints in the console's code page."""
        exported = os.path.join(self.folder, "exported.reg")
        if os.path.exists(exported):
            os.remove(exported)
        # A key that is not there is the one failure that means None; any
        # other (seen once while another Wine suite ran beside this one)
        # is asked again, then reported with what reg said.
        for _ in range(3):
            run = self.wine("reg", "export", key, windows_path(exported), "/y",
                            timeout=60)
            said = (run.stdout + run.stderr).decode("utf-8", "replace")
            if run.returncode == 0 or "Unable to find the specified registry key" in said:
                break
        if run.returncode != 0:
            if "Unable to find the specified registry key" in said:
                return None
            raise AssertionError(f"reg export {key}: status {run.returncode}: {said}")
        with open(exported, encoding="utf-16") as f:
            lines = f.read().splitlines()
        values = {}
        for line in lines:
            text = re.fullmatch(r'"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"', line)
            number = re.fullmatch(r'"((?:[^"\\]|\\.)*)"=dword:([0-9a-f]{8})', line)
            if text:
                values[unescape(text.group(1))] = ("REG_SZ", unescape(text.group(2)))
            elif number:
                values[unescape(number.group(1))] = ("REG_DWORD", int(number.group(2), 16))
            elif line.startswith('"'):
                raise AssertionError(f"a value of another type: {line}")
        return values


def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


# ------------------------------------------------------------------ shell links


def shell_link(path):
    """The target and working folder of a .lnk file (MS-SHLLINK): the local
    base path of its LinkInfo and its WORKING_DIR string."""
    with open(path, "rb") as f:
        data = f.read()
    header_size, = struct.unpack_from("<I", data, 0)
    assert header_size == 0x4C, "not a shell link"
    flags, = struct.unpack_from("<I", data, 0x14)
    has_id_list, has_link_info, is_unicode = flags & 1, flags & 2, flags & 0x80
    offset = 0x4C
    if has_id_list:
        id_list_size, = struct.unpack_from("<H", data, offset)
        offset += 2 + id_list_size
    target = None
    if has_link_info:
        info = offset
        size, info_header, info_flags, _, base_offset = struct.unpack_from("<5I", data, info)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            if info_header >= 0x24:
                unicode_offset, = struct.unpack_from("<I", data, info + 0x1C)
                end = data.index(b"\0\0", info + unicode_offset)
                end += (end - info - unicode_offset) % 2
                target = data[info + unicode_offset:end].decode("utf-16-le")
            else:
                end = data.index(b"\0", info + base_offset)
                target = data[info + base_offset:end].decode("latin-1")
        offset += size
    strings = {}
    for bit, name in ((4, "name"), (8, "relative path"), (0x10, "working folder"),
                      (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count, = struct.unpack_from("<H", data, offset)
            width = 2 if is_unicode else 1
            text = data[offset + 2:offset + 2 + count * width]
            # Wine counts the terminating zero as well; Windows does not.
            strings[name] = text.decode("utf-16-le" if is_unicode else "latin-1").rstrip("\0")
            offset += 2 + count * width
    return target, strings.get("working folder"), strings.get("arguments", "")
