"""The built fuzzy_brake binary with its input redirected from a file: exact bytes."""

import os
import resource
import signal
import subprocess
import sys
import tempfile
import unittest

BINARY = ""
TIMEOUT = 60  # seconds; a run that takes this long is taken to be spinning

PROMPTS = b"Input speed: Input distance: Input brake: "
CLOSING = b"Input speed: \n"


def answered(degree: bytes) -> bytes:
    return PROMPTS + b"Total_Mui = " + degree + b"\n\n"


def unmatched() -> bytes:
    return PROMPTS + b"\n"


def run(stdin_bytes: bytes, *args: str):
    """Runs the binary with stdin redirected from a file holding stdin_bytes."""
    with tempfile.TemporaryFile() as stdin_file:
        stdin_file.write(stdin_bytes)
        stdin_file.seek(0)
        done = subprocess.run([BINARY, *args], stdin=stdin_file, capture_output=True,
                              timeout=TIMEOUT, check=False)
    return done.stdout, done.stderr, done.returncode


class QueryTable(unittest.TestCase):
    CASES = [
        (b"20 700 4", b"1"), (b"28 500 5", b"1"), (b"24 600 4", b"0.5"),
        (b"24.9 600.7 4.5", b"0.5"), (b"22 650 4", b"0.75"), (b"20 699 3", b"0.4975"),
        (b"27 699 4", b"0.125"), (b"26 520 5", b"0.75"), (b"28 699 4", b"0.0025"),
        (b"0 0 0", b"0"), (b"-0.5 700 4", b"0"), (b"40 1000 10", b"0"),
        (b"20 1e3 4", b"0"), (b"41 700 4", None), (b"-1 700 4", None),
        (b"1e10 700 4", None), (b"-1e10 700 4", None), (b"2147483648 700 4", None),
    ]

    def test_each_query_alone(self):
        for line, degree in self.CASES:
            with self.subTest(line=line):
                out, err, status = run(line + b"\n")
                cycle = answered(degree) if degree is not None else unmatched()
                self.assertEqual(out, cycle + CLOSING)
                self.assertEqual(err, b"")
                self.assertEqual(status, 0)

    def test_all_queries_in_one_run(self):
        out, err, status = run(b"\n".join(line for line, _ in self.CASES) + b"\n")
        expected = b"".join(answered(d) if d is not None else unmatched() for _, d in self.CASES)
        self.assertEqual(out, expected + CLOSING)
        self.assertEqual((err, status), (b"", 0))


class Input(unittest.TestCase):
    def test_values_split_over_lines_and_white_space(self):
        out, _, status = run(b"24\n600\t4\r\n  20 700\n\n4")
        self.assertEqual(out, answered(b"0.5") + answered(b"1") + CLOSING)
        self.assertEqual(status, 0)

    def test_command_line_arguments_are_ignored(self):
        self.assertEqual(run(b"24 600 4\n", "--help", "-x"), run(b"24 600 4\n"))

    def test_empty_input_ends_at_once(self):
        self.assertEqual(run(b""), (CLOSING, b"", 0))


class EndOfInput(unittest.TestCase):
    def test_within_a_query(self):
        out, err, status = run(b"20 700 4\n24 600\n")
        self.assertEqual(out, answered(b"1") + PROMPTS + b"\n")
        self.assertEqual(err, b"input ended before the query was complete\n")
        self.assertEqual(status, 1)

    def test_after_the_speed(self):
        out, err, status = run(b"24")
        self.assertEqual(out, b"Input speed: Input distance: \n")
        self.assertEqual(err, b"input ended before the query was complete\n")
        self.assertEqual(status, 1)

    def test_ends_by_itself_when_a_pipe_closes(self):
        with subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) as proc:
            try:
                proc.stdin.write(b"24 600 4\n")
                proc.stdin.flush()
                first = proc.stdout.read(len(answered(b"0.5")))
                self.assertEqual(first, answered(b"0.5"))
                proc.stdin.close()
                self.assertEqual(proc.wait(timeout=TIMEOUT), 0)
                self.assertEqual(proc.stdout.read(), CLOSING)
                self.assertEqual(proc.stderr.read(), b"")
            finally:
                proc.kill()

    def test_stops_when_nobody_reads_the_output(self):
        # With SIGPIPE ignored, writes fail instead of killing the process; it must still stop
        # rather than work through all 100000 queries.
        with tempfile.TemporaryFile() as stdin_file:
            stdin_file.write(b"20 700 4\n" * 100000)
            stdin_file.seek(0)
            with subprocess.Popen([BINARY], stdin=stdin_file, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, restore_signals=False,
                                  preexec_fn=lambda: signal.signal(signal.SIGPIPE,
                                                                   signal.SIG_IGN)) as proc:
                try:
                    proc.stdout.read(len(answered(b"1")))
                    proc.stdout.close()
                    self.assertEqual(proc.wait(timeout=TIMEOUT), 1)
                finally:
                    proc.kill()


class StartUp(unittest.TestCase):
    @unittest.skipIf(os.environ.get("FUZZY_BRAKE_SANITIZED"), "sanitizers reserve more memory")
    def test_too_little_memory_for_the_tables(self):
        limit = 40 * 1024 * 1024  # below the 54 MB the three tables need
        done = subprocess.run([BINARY], input=b"24 600 4\n", capture_output=True,
                              timeout=TIMEOUT, check=False,
                              preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS,
                                                                    (limit, limit)))
        self.assertEqual(done.stdout, b"")
        self.assertEqual(done.stderr,
                         b"cannot allocate memory for the rule tables (about 54 MB)\n")
        self.assertEqual(done.returncode, 2)


class RejectedValues(unittest.TestCase):
    CASES = [
        (b"abc 600 4\n", b"Input speed: \n", b'speed: "abc" is not a number\n'),
        (b"24 abc 4\n", b"Input speed: Input distance: \n",
         b'distance: "abc" is not a number\n'),
        (b"24 600 4abc\n", PROMPTS + b"\n", b'brake: "4abc" is not a number\n'),
        (b"1,5 600 4\n", b"Input speed: \n", b'speed: "1,5" is not a number\n'),
        (b"nan 600 4\n", b"Input speed: \n", b'speed: "nan" is not a number\n'),
        (b"24 600 inf\n", PROMPTS + b"\n", b'brake: "inf" is not a number\n'),
        (b"1e400 600 4\n", b"Input speed: \n", b'speed: "1e400" is not a number\n'),
        (b"\x1b[2J\xff 600 4\n", b"Input speed: \n",
         b'speed: "\\x1b[2J\\xff" is not a number\n'),
        (b"x" * 50 + b"\n", b"Input speed: \n",
         b'speed: "' + b"x" * 40 + b'"... is not a number\n'),
    ]

    def test_each_rejected_token(self):
        for line, cycle, message in self.CASES:
            with self.subTest(line=line):
                out, err, status = run(line + b"20 700 4\n")
                self.assertEqual(out, cycle + answered(b"1") + CLOSING)
                self.assertEqual(err, message)
                self.assertEqual(status, 1)

    def test_tiny_number_reads_as_zero(self):
        self.assertEqual(run(b"1e-400 1e3 0\n"), (answered(b"0") + CLOSING, b"", 0))


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
