"""A private D-Bus session bus, so that no suite reaches the desktop's."""

import os

from support.processes import start_announcing, stop_process


class SessionBus:
    """Its daemon and its address; the services it starts get the
    environment given (added to this one)."""

    def __init__(self, environment=None, env=None):
        base = dict(os.environ) if env is None else dict(env)
        self.daemon, self.address = start_announcing(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog",
             "--print-address={fd}"], "dbus-daemon", env=dict(base, **(environment or {})))
        if not self.address:
            self.stop()
            raise RuntimeError("dbus-daemon named no address")

    def stop(self):
        stop_process(self.daemon)
