"""Peak resident memory of the built binary: a batch of 1000 queries in a session, which holds
the tables, and the modes that build none of them, an exact session and a million lines through
--csv --exact."""

import os
import select
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BINARY = ""
LIMIT_MIB = 58  # the three tables take about 54 MiB; nothing else may be of size
WITHOUT_TABLES_MIB = 8  # the program, its libraries and two 64 KiB buffers
TIMEOUT = 60  # seconds for one run


def peak_of_a_whole_run(stdin_bytes: bytes, *args: str):
    """Runs the binary on a file; returns its exit status and peak resident memory in MiB. The
    kernel's count includes what the process held before it started the binary: a small script
    counts, a large one would not."""
    with tempfile.TemporaryFile() as batch:
        batch.write(stdin_bytes)
        batch.seek(0)
        proc = subprocess.Popen([BINARY, *args], stdin=batch, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage.ru_maxrss / 1024


def peak_once_answered(lines, expected_end: bytes, *args: str):
    """Feeds the binary `lines` (an iterable of bytes) through a pipe and reads its output until
    it ends with `expected_end`: then every line has been answered and the program waits for
    more, still alive, so that the kernel's high-water mark of its own memory can be read."""
    proc = subprocess.Popen([BINARY, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, bufsize=0)
    try:
        writer = threading.Thread(target=lambda: [proc.stdin.write(chunk) for chunk in lines])
        writer.start()
        deadline = time.monotonic() + TIMEOUT
        tail = b""
        while not tail.endswith(expected_end):
            ready, _, _ = select.select([proc.stdout], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                raise AssertionError(f"the answers never ended with {expected_end!r}: {tail!r}")
            chunk = os.read(proc.stdout.fileno(), 1 << 16)
            if not chunk:
                raise AssertionError(f"the program ended early: {tail!r}")
            tail = (tail + chunk)[-4096:]
        writer.join(timeout=TIMEOUT)
        with open(f"/proc/{proc.pid}/status", encoding="ascii") as status:
            fields = dict(line.split(":", 1) for line in status)
        proc.stdin.close()
        return proc.wait(timeout=TIMEOUT), int(fields["VmHWM"].split()[0]) / 1024
    finally:
        proc.kill()
        proc.wait()
        proc.stdout.close()


class PeakMemory(unittest.TestCase):
    def test_thousand_queries_stay_within_the_limit(self):
        queries = [b"24 600 4\n", b"26 520 5\n", b"41 700 4\n", b"abc 1 2\n"]
        status, peak = peak_of_a_whole_run(
            b"".join(queries[i % len(queries)] for i in range(1000)))
        print(f"peak resident memory of 1000 queries: {peak:.1f} MiB")
        self.assertEqual(status, 1)  # the rejected "abc" lines
        self.assertLessEqual(peak, LIMIT_MIB)

    def test_an_exact_session_builds_no_tables(self):
        status, peak = peak_once_answered(
            [b"24.5 600 4\n" * 1000, b"20 700 4\n"], b"rule 2 0) = 1\n\nInput speed: ", "--exact",
            "--explain")
        print(f"peak resident memory of an exact session: {peak:.1f} MiB")
        self.assertEqual(status, 0)
        self.assertLessEqual(peak, WITHOUT_TABLES_MIB)

    def test_a_million_lines_hold_nothing_per_line(self):
        def lines(line):
            for start in range(0, 1000000, 10000):
                yield b"".join(line(i) for i in range(start, start + 10000))

        for args, line, last, answer in (
                (("--csv", "--exact"), lambda i: b"%d.5,%d.25,%d.125\n" % (i % 40, i % 1000, i % 10),
                 b"40,1000,10\n", b"\n40,1000,10,0,ok\n"),
                (("--csv", "--crisp"), lambda i: b"%d.5,%d.25\n" % (12 + i % 24, 300 + i % 600),
                 b"5,650\n", b"\n5,650,,no_rule\n")):
            with self.subTest(args=args):
                status, peak = peak_once_answered([*lines(line), last], answer, *args)
                print(f"peak resident memory of a million lines through {' '.join(args)}: "
                      f"{peak:.1f} MiB")
                self.assertEqual(status, 0)
                self.assertLessEqual(peak, WITHOUT_TABLES_MIB)

    def test_a_crisp_session_builds_no_tables(self):
        status, peak = peak_once_answered(
            [b"22 650\n" * 1000, b"5 650\n"], b"Input distance: \nInput speed: ", "--crisp")
        print(f"peak resident memory of a crisp session: {peak:.1f} MiB")
        self.assertEqual(status, 0)
        self.assertLessEqual(peak, WITHOUT_TABLES_MIB)


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
