"""The per-machine installer (Corvane-<version>.msi) in a Wine session:
msiexec runs with their whole exit code, the package's own tables, and
what an installation leaves on the machine."""

import json
import subprocess

from support.wine_session import windows_path

MACHINE_KEY = "HKEY_LOCAL_MACHINE\\Software\\Corvane"
UNINSTALL_KEYS = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


def msiexec(session, probe, *arguments, log=None):
    """msiexec with the arguments; its exit code. Wine gives a Unix parent
    only the low byte, so installer_probe.exe starts it and reports it."""
    line = " ".join(["msiexec", *arguments] + (["/l*v", windows_path(log)] if log else []))
    run = subprocess.run(["wine", probe, "--run", line, "--timeout", "240000"], env=session.env,
                         capture_output=True, text=True, timeout=300)
    for line in run.stdout.splitlines():
        report = json.loads(line) if line.startswith("{") else {}
        if report.get("step") == "exit" and not report["timedOut"]:
            return report["code"]
    raise AssertionError(f"msiexec did not end: {run.stdout} {run.stderr}")


def package_table(msi, table):
    """The rows of one table of the package, as msiinfo exports them."""
    lines = subprocess.run(["msiinfo", "export", msi, table], capture_output=True, text=True,
                           check=True, timeout=60).stdout.splitlines()
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:]]


def product_code(msi):
    return [row["Value"] for row in package_table(msi, "Property")
            if row["Property"] == "ProductCode"][0]


def installed_apps_entry(session, code):
    """{name: data} of the product's entry in Installed apps, None when it
    has none (reg query: the entry holds REG_EXPAND_SZ values, and its
    texts here are ASCII)."""
    run = session.wine("reg", "query", UNINSTALL_KEYS + code, timeout=60)
    if run.returncode != 0:
        return None
    values = {}
    for line in run.stdout.decode("ascii", "replace").splitlines():
        parts = line.strip().split("    ")
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values
