"""A suite's command line and its run.

Each suite parses its command line once, in its main, and hands the result
to run(); every case then reads it as self.options (cls.options in
setUpClass). Nothing else carries it: no module sets another's globals.
"""

import argparse
import os
import shutil
import sys
import unittest


class Case(unittest.TestCase):
    """A test case of a suite started by run()."""

    options = None  # the suite's command line, set once by run()


def program_parser(doc, output=None):
    """The command line of a Linux suite: the program to test, and what the
    suite adds. output: (option, what goes there) of a folder the suite
    leaves pictures in, by default tests/e2e of the program's build folder."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--corvane", required=True, help="the program to test")
    parser.add_argument("--default-server", default="", help="the build's default server")
    if output:
        option, what = output
        parser.add_argument(option, dest="output_folder", help="where %s goes (default: tests/e2e"
                            " of the program's build folder)" % what)
    return parser


def wine_parser(doc):
    """The command line of every Wine suite."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--build", required=True, help="build folder of the windows preset")
    parser.add_argument("--source", required=True, help="source folder")
    return parser


def parse(parser):
    """The options, and what is left for unittest."""
    options, rest = parser.parse_known_args()
    if getattr(options, "corvane", None):
        options.corvane = os.path.abspath(options.corvane)
        if hasattr(options, "output_folder") and not options.output_folder:
            options.output_folder = os.path.join(os.path.dirname(options.corvane), "tests", "e2e")
    return options, rest


def main(parser, name, tools=()):
    """Parses the suite's command line and runs its tests; the exit status."""
    options, rest = parse(parser)
    return run(options, rest, name, tools)


def run(options, rest, name, tools=()):
    """Runs the calling script's tests once the tools are there; the exit
    status."""
    for tool in tools:
        if shutil.which(tool) is None:
            print("%s: %s is missing (scripts/setup.sh installs it)" % (name, tool),
                  file=sys.stderr)
            return 1
    Case.options = options
    program = unittest.main(module="__main__", argv=[sys.argv[0], "-v"] + rest, exit=False)
    return 0 if program.result.wasSuccessful() else 1
