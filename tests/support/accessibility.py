#!/usr/bin/env python3
"""The accessibility tree of a run of the program, as a screen reader reads it
from the accessibility bus (AT-SPI).

A run on an AccessibilityBus has the GTK accessibility bridge on, on a
private session bus of its own, where the AT-SPI bus is started when first
asked for. The tree is read by a child process with Debian's GObject
introspection (python3-gi, gir1.2-atspi-2.0), so the driver needs neither.

    support/accessibility.py --dump <bus address> <process id>   # the tree, as JSON
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from support.processes import python_with_gi
from support.session_bus import SessionBus
from support.waiting import WAIT


class AccessibilityBus:
    """A private session bus; the environment puts a run of the program on it
    with its accessibility bridge on."""

    def __init__(self):
        # The AT-SPI bus keeps its socket in the runtime folder: one of its
        # own, so that suites running at once do not share it.
        self.runtime = tempfile.mkdtemp(prefix="corvane-at-spi-")
        self.bus = SessionBus({"XDG_RUNTIME_DIR": self.runtime})
        self.address = self.bus.address
        self.environment = {"DBUS_SESSION_BUS_ADDRESS": self.address, "NO_AT_BRIDGE": None}

    def stop(self):
        self.bus.stop()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def tree(self, pid):
        """The program's accessible objects: each a dict with role, name,
        states, text (for text objects), box (x, y, width, height on the
        screen) and children; none that belong to another process (the
        page's own objects, in the web process)."""
        done = subprocess.run([python_with_gi(), os.path.abspath(__file__), "--dump",
                               self.address, str(pid)], capture_output=True, text=True,
                              timeout=WAIT)
        if done.returncode != 0:
            raise AssertionError("cannot read the accessibility tree: " + done.stderr)
        return json.loads(done.stdout)


def nodes(tree):
    """Every object of a tree, depth first."""
    for node in tree:
        yield node
        yield from nodes(node["children"])


def showing(tree, role=None):
    """The objects on the screen, of that role if given."""
    return [node for node in nodes(tree)
            if "showing" in node["states"] and (role is None or node["role"] == role)]


def dump(address, pid):
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    def describe(accessible):
        states = [state.value_nick for state in accessible.get_state_set().get_states()]
        node = {"role": accessible.get_role_name(), "name": accessible.get_name() or "",
                "states": states, "text": None, "box": None, "children": []}
        if accessible.get_text_iface() is not None:
            node["text"] = Atspi.Text.get_text(accessible, 0,
                                               Atspi.Text.get_character_count(accessible))
        if accessible.get_component_iface() is not None:
            box = Atspi.Component.get_extents(accessible, Atspi.CoordType.SCREEN)
            node["box"] = [box.x, box.y, box.width, box.height]
        for index in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(index)
            if child is not None and child.get_process_id() == pid:
                node["children"].append(describe(child))
        return node

    desktop = Atspi.get_desktop(0)
    found = []
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            found.append(describe(application))
    print(json.dumps(found))


if __name__ == "__main__" and sys.argv[1:2] == ["--dump"]:
    dump(sys.argv[2], int(sys.argv[3]))
