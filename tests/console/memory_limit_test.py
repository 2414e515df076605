"""The built binary under every address-space limit at which it can start at all, in every mode:
each run either says what memory it could not allocate and exits 2, or works; it never aborts."""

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
STEP = 16 * KIB  # the sweep's step, finer than any window in which a start-up allocation fails

NO_MEMORY = (b"fuzzy_brake: cannot allocate memory for the rule tables (about 54 MB)\n",
             b"fuzzy_brake: cannot allocate memory for the output buffer (64 KiB)\n",
             b"fuzzy_brake: cannot allocate memory for the input and output buffers (about 150 KiB)\n",
             b"fuzzy_brake: cannot allocate memory for the input and output buffers (about 282 KiB)\n")
SESSION = (b"Input speed: Input distance: Input brake: Total_Mui = 0.5\n\n"
           b"Input speed: \n")
CSV = b"speed,distance,brake,total_mui,status\n24,600,4,0.5,ok\n"
# What each mode writes for the one query when it works; for a table, how many lines.
MODES = {(): SESSION, ("--exact",): SESSION, ("--csv",): CSV, ("--csv", "--exact"): CSV,
         ("--table",): 451452,
         ("--crisp",): b"Input speed: Input distance: Brake = 4.5\n\nInput speed: \n",
         ("--csv", "--crisp"): b"speed,distance,brake,status\n24,600,4.5,ok\n",
         ("--csv", "--keep-columns"): b"speed,distance,brake,total_mui,status,note\n"
                                      b"24,600,4,0.5,ok,x\n",
         ("--table", "--crisp"): 41042}
# A crisp query is a speed and a distance.
QUERY = {("--crisp",): b"24 600\n", ("--csv", "--crisp"): b"24,600\n",
         ("--csv", "--keep-columns"): b"speed,distance,brake,note\n24,600,4,x\n"}


def run(limit: int, *args: str):
    """Runs the binary on one query under an address-space limit of `limit` bytes."""
    left = min(TIMEOUT, DEADLINE - time.monotonic())
    if left <= 0:
        raise AssertionError("the script's own time limit ran out")
    done = subprocess.run([BINARY, *args], input=QUERY.get(args, b"24 600 4\n"), capture_output=True,
                          timeout=left, check=False,
                          preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS,
                                                                (limit, limit)))
    return done.stdout, done.stderr, done.returncode


def loader_failed(outcome) -> bool:
    """Whether the dynamic loader gave up before the program ran: it exits 127, which the
    program never does, with a message of its own ("error while loading shared libraries",
    or "out of memory", depending on where it ran short)."""
    out, err, status = outcome
    return status == 127 and out == b"" and not err.startswith(b"fuzzy_brake: ")


def lowest(limit_from: int, limit_to: int, holds) -> int:
    """The lowest limit, to STEP, in [limit_from, limit_to] at which `holds` does, given that
    it does at limit_to and from there on up."""
    while limit_to - limit_from > STEP:
        middle = (limit_from + limit_to) // 2
        if holds(middle):
            limit_to = middle
        else:
            limit_from = middle
    return limit_to


class MemoryLimits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Where the loader first succeeds, and where the tables first fit.
        cls.starts = lowest(256 * KIB, 512 * 1024 * KIB, lambda limit: not loader_failed(run(limit)))
        cls.works = lowest(cls.starts, 512 * 1024 * KIB, lambda limit: run(limit)[0] == SESSION)
        print(f"the program starts from {cls.starts // KIB} KiB and answers from "
              f"{cls.works // KIB} KiB")

    def check(self, limit: int, *args: str):
        out, err, status = outcome = run(limit, *args)
        where = f"{' '.join(args) or 'a session'} at {limit // KIB} KiB"
        self.assertFalse(loader_failed(outcome), f"the loader failed: {where}")
        if status == 2:
            self.assertEqual(out, b"", where)
            self.assertIn(err, NO_MEMORY, where)
        elif isinstance(MODES[args], int):
            self.assertEqual((status, err), (0, b""), where)
            self.assertEqual(out.count(b"\n"), MODES[args], where)
        else:
            self.assertEqual((out, err, status), (MODES[args], b"", 0), where)
        return status

    def test_right_above_where_the_loader_succeeds(self):
        # Little is left there for the C++ runtime's own start-up, or for an exception.
        for limit in range(self.starts, self.starts + 2048 * KIB, STEP):
            for args in MODES:
                self.check(limit, *args)

    def test_all_the_way_up_to_where_the_tables_fit(self):
        for limit in range(self.starts, self.works + 4096 * KIB, 1024 * KIB):
            for args in MODES:
                self.check(limit, *args)

    def test_around_where_the_tables_fit(self):
        for limit in range(self.works - 1024 * KIB, self.works + 1024 * KIB, STEP):
            for args in (), ("--table",), ("--csv",):
                self.check(limit, *args)

    def test_the_exact_modes_need_no_tables(self):
        # Far below what the tables need, both work.
        limit = self.starts + 4096 * KIB
        self.assertLess(limit, self.works - 40 * 1024 * KIB)
        for args in ("--exact",), ("--csv", "--exact"), ("--crisp",), ("--csv", "--crisp"):
            self.assertEqual(self.check(limit, *args), 0, args)


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
