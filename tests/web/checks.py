"""What the page's test scripts share: their tally of checks, a free port for their servers,
and how a script runs: its arguments, one bounded run of its test, the tally printed."""

import argparse
import asyncio
import os
import socket
import sys


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = []

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed.append(what)
            print("FAILED:", what, flush=True)
        return ok


def run_script(test, options, seconds):
    """Runs `test(checks, args, out)` once with the script's `--OPTION` arguments (all required;
    `out` is made if missing) within `seconds`; prints "N passed, N failed" and exits non-zero on
    any failure."""
    parser = argparse.ArgumentParser()
    for name in options:
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    c = Checks()
    try:
        asyncio.run(asyncio.wait_for(test(c, args, args.out), seconds))
    except Exception as e:  # a step that could not run at all is a failure of its own
        c.check(False, f"the test stopped: {type(e).__name__}: {e}")
    print(f"{c.passed} passed, {len(c.failed)} failed", flush=True)
    sys.exit(1 if c.failed else 0)
