"""What the Python suites share: the X server, the session bus, processes,
the probe server, the Wine session, the settings file's text and waiting.

Every suite (tests/e2e, tests/wine), bench/run_bench.py and the resource
checks import it as `support`: ctest sets PYTHONPATH to tests/, and so does
`make bench`; by hand, `PYTHONPATH=tests python3 tests/e2e/e2e_test.py ...`.
Nothing here reads a suite's globals: what a suite was given on its command
line reaches its cases as their `options` (see suite.py).
"""
