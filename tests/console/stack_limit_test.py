"""The built binary under every stack limit from what the loader itself needs upward, in every
mode: each run does exactly what it does without a limit. A stack too small for the program's
own frames would end it by SIGSEGV with nothing said.

The least limit is found with --version, the program's shortest path. Every other mode may
need a few hundred bytes more, which fit in the page the kernel hands out at that limit, or
not, as the size of the environment falls: so the sweep starts one page above it."""

import ctypes
import os
import resource
import subprocess
import sys
import time
import unittest

BINARY = ""
TIMEOUT = 10  # seconds for one run
DEADLINE = time.monotonic() + float(os.environ.get("FUZZY_BRAKE_SCRIPT_SECONDS", "90"))
KIB = 1024
STEP = 4 * KIB  # the kernel counts the stack in pages
FINE = 160 * KIB  # above the loader's need, swept a page at a time
COARSE = 1024 * KIB  # and then in steps of 32 KiB up to this
ADDR_NO_RANDOMIZE = 0x0040000  # <sys/personality.h>

# Each mode with input that takes it down its main paths: answers, a rejected value, a value
# off the grid or outside its range.
MODES = {
    "a session": ((), b"24 600 4\nabc\n41 700 4\n"),
    "--explain": (("--explain",), b"24 600 4\n41 700 4\n"),
    "--exact --explain": (("--exact", "--explain"), b"22 650 4.5\n40.5 700 4\n"),
    "--csv": (("--csv",), b"speed,distance,brake\n24,600,4\nabc,1,1\n1e10,1,1\n"),
    "--csv --exact": (("--csv", "--exact"), b"22,650,4.5\n1,2,3,4\n"),
    "--table": (("--table",), b""),
    "--crisp --explain": (("--crisp=bisector", "--explain"), b"22 650\n5 650\n40.5 700\n"),
    "--csv --crisp": (("--csv", "--crisp"), b"distance,speed\n650,22\n1,2,3\n"),
    "--table --crisp": (("--table", "--crisp"), b""),
    "--help": (("--help",), b""),
    "--version": (("--version",), b""),
}


def run(limit, args, stdin: bytes, randomized: bool = False):
    """Runs the binary under a stack limit of `limit` bytes (None: the usual one). The stack's
    place is not randomized unless asked, so that the same limit leaves the same room."""
    left = min(TIMEOUT, DEADLINE - time.monotonic())
    if left <= 0:
        raise AssertionError("the script's own time limit ran out")

    def set_up():
        if not randomized:
            ctypes.CDLL(None).personality(ADDR_NO_RANDOMIZE)
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_STACK, (limit, limit))

    try:
        done = subprocess.run([BINARY, *args], input=stdin, capture_output=True, timeout=left,
                              check=False, preexec_fn=set_up)
    except OSError as refused:
        # The kernel keeps the arguments and the environment within a quarter of the stack
        # limit, and refuses to start the program otherwise (E2BIG).
        return None, str(refused).encode(), None
    return done.stdout, done.stderr, done.returncode


class StackLimits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.unlimited = {mode: run(None, *MODES[mode]) for mode in MODES}
        # The least stack with which the program prints its version: what the kernel, the
        # loader and the C++ runtime's start-up need before the program's own code runs.
        cls.starts = next(limit for limit in range(STEP, 1024 * KIB, STEP)
                          if run(limit, *MODES["--version"]) == cls.unlimited["--version"])
        print(f"the program starts with a stack of {cls.starts // KIB} KiB")

    def test_the_modes_work_without_a_limit(self):
        self.assertEqual(self.unlimited["a session"][2], 1)  # the rejected "abc"
        self.assertEqual(self.unlimited["--csv"][2], 1)
        self.assertEqual(self.unlimited["--table"][0].count(b"\n"), 451452)
        for mode in ("--explain", "--exact --explain", "--table", "--help", "--version"):
            self.assertEqual(self.unlimited[mode][1:], (b"", 0), mode)

    def test_every_mode_from_what_the_loader_needs_upward(self):
        lowest = self.starts + STEP
        limits = [*range(lowest, lowest + FINE, STEP), *range(lowest + FINE, COARSE, 8 * STEP)]
        for limit in limits:
            for mode, (args, stdin) in MODES.items():
                outcome = run(limit, args, stdin)
                if outcome != self.unlimited[mode]:
                    self.fail(f"{mode} with a stack of {limit // KIB} KiB: status {outcome[2]}, "
                              f"{outcome[1][:200]!r}")

    def test_a_small_stack_where_its_place_is_random(self):
        # A random place costs up to a few KiB of the room; 32 KiB is what a careful user tried.
        for mode, (args, stdin) in MODES.items():
            for _ in range(5):
                self.assertEqual(run(32 * KIB, args, stdin, randomized=True), self.unlimited[mode],
                                 mode)


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
