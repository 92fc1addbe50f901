"""Waiting for a state, never for a time."""

import time

WAIT = 30.0  # seconds any single step may take on a busy machine


def wait_for(condition, what, timeout=WAIT, interval=0.1):
    """Polls condition until it gives a true value, which it returns; an
    AssertionError naming what once the deadline has passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)
