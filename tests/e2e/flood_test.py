#!/usr/bin/env python3
"""A flood of page calls on the real Linux program.

The flood page (pages/flood.html), served from the stored server's host,
sends 10,000 messages back to back: valid calls, unknown methods, texts that
are no call message, messages that are not strings, 150 of them with a 1 MB
argument. The driver checks that every valid call is answered exactly once and
in call order, that the rest are never answered, that the program is still
alive and its window still takes a call and loads a page, and that the
resident memory of the shell process grew by less than FLOOD_RSS_BOUND_KB.
Uses the Xvfb, test server and program runner of tests/support.

    flood_test.py --corvane build/linux/corvane [--count N] [unittest args]
"""

import sys
import time

from support import suite
from support.linux_program import ProgramTestCase
from support.settings_text import settings_text

MISMATCH = "function arguments mismatch"

# What each kind of message in the flood must get back; None: no reply.
ANSWERS = {
    "save": ["resolved", False],
    "saveLarge": ["resolved", False],
    "unknown": ["resolved", None],
    "unknownLarge": ["resolved", None],
    "arity": ["rejected", MISMATCH],
    "badJson": None,
    "badJsonLarge": None,
    "notObject": None,
    "notString": None,
}
STRINGS = set(ANSWERS) - {"notString"}  # the only kind with nothing to echo

# Growth of the shell process's resident memory allowed over the flood. The
# program keeps nothing once a call is answered; what stays is what the
# allocator and WebKit's message channel keep for reuse. Measured after
# 10,000 messages: 24 to 55 MB, the same with or without the 1 MB arguments,
# and no higher after five floods in a row. The flood carries 150 texts of
# 1 MB, so a program that kept its messages would grow by far more.
FLOOD_RSS_BOUND_KB = 100 * 1024

FLOOD_WAIT = 120.0  # seconds the whole flood may take on a busy machine


def resident_kb(pid):
    """VmRSS of one process, in kB."""
    with open("/proc/%d/status" % pid, encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for process %d" % pid)


class Flood(ProgramTestCase):
    scratch_prefix = "corvane-flood-"

    def tearDown(self):
        self.server.reset()  # lets a page held at a gate go on
        super().tearDown()

    def test_every_valid_call_is_answered_once_in_order(self):
        address = self.server.same + "/e2e/flood?count=%d" % self.options.count
        self.store(address)
        # The page waits with its flood until the memory before it is read.
        self.server.gate("flood-ready")
        self.server.gate("flood")
        run = self.start()
        ready = self.server.wait_report("flood-ready")
        self.assertEqual(ready["count"], self.options.count)
        before = resident_kb(run.process.pid)
        started = time.monotonic()
        self.server.release("flood-ready")

        report = self.server.wait_report("flood", timeout=FLOOD_WAIT)
        took = time.monotonic() - started
        self.assertIsNone(run.process.poll(), "corvane ended in the flood:\n" + run.log()[-4000:])
        after = resident_kb(run.process.pid)
        print("\nflood of %d messages: %.1f s (page: sent in %.0f ms, all answered after %.0f ms);"
              " shell VmRSS %d kB before, %d kB after, %+d kB"
              % (self.options.count, took, report["sendMs"], report["settleMs"], before, after,
                 after - before), file=sys.stderr)

        plan = report["plan"]
        self.assertEqual([id for id, _ in plan], list(range(1, self.options.count + 1)))
        expected = [[id] + ANSWERS[label] for id, label in plan if ANSWERS[label] is not None]
        settled = report["settled"]
        # Exactly once and in call order; nothing for the rest.
        if settled != expected:
            first = next((i for i, (a, b) in enumerate(zip(settled, expected)) if a != b),
                         min(len(settled), len(expected)))
            self.fail("%d replies for %d valid calls; first difference at %d: got %r, wanted %r"
                      % (len(settled), len(expected), first, settled[first:first + 3],
                         expected[first:first + 3]))
        self.assertEqual(report["cleared"], [reply[0] for reply in expected])
        # Every string comes back unchanged, in order, answered or not.
        self.assertEqual(report["strings"], sum(1 for _, label in plan if label in STRINGS))
        self.assertEqual(report["echoes"], report["strings"])
        self.assertEqual(report["echoMismatches"], [])
        log = run.log()
        invalid = sum(1 for _, label in plan if ANSWERS[label] is None)
        self.assertEqual(log.count("invalid RPC message: "), invalid)
        self.assertNotIn("the web process ended", log)

        self.assertLess(after - before, FLOOD_RSS_BOUND_KB,
                        "the shell grew from %d kB to %d kB" % (before, after))

        # The window is still there, takes a call and loads the next page.
        self.assertEqual(run.find_window(), run.window)
        self.server.release("flood")
        self.assertEqual(self.server.wait_report("flood-saved")["resolved"], True)
        flooded = self.server.same + "/e2e/probe/flooded"
        probe = self.server.wait_report("probe")
        self.assertEqual(probe["seen"]["href"], flooded)
        self.assertEqual(probe["seen"]["nextSeq"], 1)
        self.assertEqual(probe["firstOutcome"], {"rejected": MISMATCH})
        self.assertEqual(self.stored(), settings_text(flooded))
        self.assertEqual(run.close(), 0, log[-4000:])


def main():
    parser = suite.program_parser(__doc__)
    parser.add_argument("--count", type=int, default=10000, help="messages in the flood")
    return suite.main(parser, "flood", ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
