"""The administrator's settings of Corvane in a Wine prefix: the policy keys
Group Policy writes and the machine default the per-machine installer
writes, put in place for one start and removed after it."""

import contextlib

MACHINE_POLICY = "HKEY_LOCAL_MACHINE\\Software\\Policies\\Corvane"
USER_POLICY = "HKEY_CURRENT_USER\\Software\\Policies\\Corvane"
MACHINE_SETTINGS = "HKEY_LOCAL_MACHINE\\Software\\Corvane"


def reg_text(text):
    """A REG_SZ value as a .reg file writes it."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def reg_number(number):
    """A REG_DWORD value as a .reg file writes it."""
    return "dword:%08x" % number


@contextlib.contextmanager
def registry_values(session, values):
    """The values {(key, name): .reg data} in the session's registry while
    the block runs; their keys are removed afterwards."""
    keys = sorted(set(key for key, _ in values))
    session.import_registry("".join(
        f"[{key}]\r\n" + "".join(f"{reg_text(name)}={data}\r\n"
                                 for (k, name), data in values.items() if k == key) + "\r\n"
        for key in keys))
    try:
        yield
    finally:
        session.import_registry("".join(f"[-{key}]\r\n\r\n" for key in keys))
