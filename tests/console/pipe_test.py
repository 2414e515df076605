"""The built fuzzy_brake binary with its input redirected from a file: exact bytes."""

import fcntl
import os
import platform
import re
import resource
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from fractions import Fraction

BINARY = ""
TIMEOUT = 10  # seconds for one run or one read; a query takes milliseconds
# The whole script stops waiting before CTest's limit, so that every failure is reported.
DEADLINE = time.monotonic() + float(os.environ.get("FUZZY_BRAKE_SCRIPT_SECONDS", "90"))
# A cross-built program runs under its emulator (wine, qemu-user), which has its own memory
# and its own system calls; a Windows program writes CR LF line ends.
EMULATOR = shlex.split(os.environ.get("FUZZY_BRAKE_EMULATOR", ""))
ON_WINDOWS = os.environ.get("FUZZY_BRAKE_TARGET") == "windows"
native_only = unittest.skipIf(EMULATOR, "the emulator's own memory and system calls would count")
# A bound on the program's own memory is checked in the plain build alone: an emulator's memory,
# or the sanitizers' shadow and runtime (seen at 8.3 MiB for 3.9 MiB of the program's), would
# count against it.
MEASURES_MEMORY = not EMULATOR and not os.environ.get("FUZZY_BRAKE_SANITIZED")
unix_only = unittest.skipIf(ON_WINDOWS, "a Unix file descriptor state that wine does not carry over")


def read_error(reason: bytes) -> bytes:
    """The message for a failed read. On Windows the C library words the reason its own way,
    and wine gives its own error for a file descriptor's state, so only the reason differs."""
    return b"fuzzy_brake: cannot read standard input: " + reason + b"\n"


def command(*args: str) -> list:
    return [*EMULATOR, BINARY, *args]


def text(output: bytes) -> bytes:
    """The program's output with the line ends of the platform it was built for made LF."""
    return output.replace(b"\r\n", b"\n") if ON_WINDOWS else output


def time_left() -> float:
    """Seconds the next wait may take: TIMEOUT, or less once the script's own limit nears."""
    left = min(TIMEOUT, DEADLINE - time.monotonic())
    if left <= 0:
        raise AssertionError("the script's own time limit ran out; skipping the wait")
    return left

PROMPTS = b"Input speed: Input distance: Input brake: "
CLOSING = b"Input speed: \n"


def answered(degree: bytes) -> bytes:
    return PROMPTS + b"Total_Mui = " + degree + b"\n\n"


def unmatched() -> bytes:
    return PROMPTS + b"\n"


def read_expected(pipe, expected: bytes) -> bytes:
    """Reads from a pipe until it holds as many bytes as expected, or until what came differs
    from it, so that a wrong answer fails on its content at once; fails after TIMEOUT only
    when the program has said nothing new."""
    deadline = time.monotonic() + time_left()
    raw = b""
    while True:
        # A CR at the end may yet become a CR LF.
        seen = text(raw[:-1] if ON_WINDOWS and raw.endswith(b"\r") else raw)
        if len(seen) >= len(expected) or not expected.startswith(seen):
            return text(raw)
        ready, _, _ = select.select([pipe], [], [], max(deadline - time.monotonic(), 0))
        if not ready:
            raise AssertionError(f"waited {TIMEOUT} s for {expected!r}, got {raw!r}")
        chunk = os.read(pipe.fileno(), len(expected) - len(seen))
        if not chunk:
            return text(raw)
        raw += chunk


def read_to_end(pipe) -> bytes:
    """Reads a pipe until it closes, failing after TIMEOUT."""
    deadline = time.monotonic() + time_left()
    data = b""
    while True:
        remaining = deadline - time.monotonic()
        ready, _, _ = select.select([pipe], [], [], max(remaining, 0))
        if not ready:
            raise AssertionError(f"output never ended: {data!r}")
        chunk = os.read(pipe.fileno(), 65536)
        if not chunk:
            return text(data)
        data += chunk


def run(stdin_bytes: bytes, *args: str):
    """Runs the binary with stdin redirected from a file holding stdin_bytes."""
    with tempfile.TemporaryFile() as stdin_file:
        stdin_file.write(stdin_bytes)
        stdin_file.seek(0)
        done = subprocess.run(command(*args), stdin=stdin_file, capture_output=True,
                              timeout=time_left(), check=False)
    return text(done.stdout), text(done.stderr), done.returncode


TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def explained_queries(name: str = "explained_queries.txt"):
    """A shared table of explained queries (explained_queries.txt, or exact_queries.txt): typed
    values and every line written after the prompts."""
    path = os.path.join(TESTS, name)
    queries = []
    with open(path, "rb") as table:
        block = None
        for line in table:
            line = line.rstrip(b"\n")
            if line.startswith(b"#"):
                continue
            if not line:
                block = None
            elif block is None:
                block = [line, b""]
                queries.append(block)
            else:
                block[1] += line + b"\n"
    return [tuple(block) for block in queries]


def known_queries():
    """The shared table of known queries: typed values and the printed degree, or None."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "known_queries.txt")
    with open(path, "rb") as table:
        rows = [line.rstrip(b"\n").split(b"\t") for line in table
                if line.strip() and not line.startswith(b"#")]
    return [(typed, None if printed == b"-" else printed) for typed, printed in rows]


class QueryTable(unittest.TestCase):
    CASES = known_queries()

    def test_the_table_is_there(self):
        self.assertTrue(self.CASES, "tests/known_queries.txt holds no query")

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

    def test_empty_input_ends_at_once(self):
        self.assertEqual(run(b""), (CLOSING, b"", 0))


class EndOfInput(unittest.TestCase):
    def test_within_a_query(self):
        out, err, status = run(b"20 700 4\n24 600\n")
        self.assertEqual(out, answered(b"1") + PROMPTS + b"\n")
        self.assertEqual(err, b"fuzzy_brake: input ended before the query was complete\n")
        self.assertEqual(status, 1)

    def test_after_the_speed(self):
        out, err, status = run(b"24")
        self.assertEqual(out, b"Input speed: Input distance: \n")
        self.assertEqual(err, b"fuzzy_brake: input ended before the query was complete\n")
        self.assertEqual(status, 1)

    def test_ends_by_itself_when_a_pipe_closes(self):
        with subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) as proc:
            try:
                proc.stdin.write(b"24 600 4\n")
                proc.stdin.flush()
                self.assertEqual(read_expected(proc.stdout, answered(b"0.5")), answered(b"0.5"))
                proc.stdin.close()
                self.assertEqual(proc.wait(timeout=time_left()), 0)
                self.assertEqual(read_to_end(proc.stdout), CLOSING)
                self.assertEqual(read_to_end(proc.stderr), b"")
            finally:
                proc.kill()

    def test_stops_when_nobody_reads_the_output(self):
        # With SIGPIPE ignored, writes fail instead of killing the process; it must still stop
        # rather than work through all 100000 queries.
        with tempfile.TemporaryFile() as stdin_file:
            stdin_file.write(b"20 700 4\n" * 100000)
            stdin_file.seek(0)
            with subprocess.Popen(command(), stdin=stdin_file, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, restore_signals=False,
                                  preexec_fn=lambda: signal.signal(signal.SIGPIPE,
                                                                   signal.SIG_IGN)) as proc:
                try:
                    self.assertEqual(read_expected(proc.stdout, answered(b"1")), answered(b"1"))
                    proc.stdout.close()
                    self.assertEqual(proc.wait(timeout=time_left()), 1)
                finally:
                    proc.kill()


class Prompts(unittest.TestCase):
    def test_each_prompt_arrives_before_the_value_is_written(self):
        # Both ends are pipes and stdin stays open, so a prompt left in a buffer never comes.
        with subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, bufsize=0) as proc:
            try:
                for _ in range(2):
                    for prompt, value in ((b"Input speed: ", b"24\n"),
                                          (b"Input distance: ", b"600\n"),
                                          (b"Input brake: ", b"4\n")):
                        self.assertEqual(read_expected(proc.stdout, prompt), prompt)
                        proc.stdin.write(value)
                    self.assertEqual(read_expected(proc.stdout, b"Total_Mui = 0.5\n\n"),
                                     b"Total_Mui = 0.5\n\n")
                self.assertEqual(read_expected(proc.stdout, b"Input speed: "), b"Input speed: ")
                proc.stdin.close()
                self.assertEqual(proc.wait(timeout=time_left()), 0)
            finally:
                proc.kill()


def run_with(stdin, stdout=subprocess.PIPE, preexec_fn=None, args=()):
    """Runs the binary on the given stdin and stdout; returns stdout, stderr and status."""
    with subprocess.Popen(command(*args), stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          preexec_fn=preexec_fn) as proc:
        try:
            out = read_to_end(proc.stdout) if stdout == subprocess.PIPE else None
            err = read_to_end(proc.stderr)
            return out, err, proc.wait(timeout=time_left())
        finally:
            proc.kill()


class ReadErrors(unittest.TestCase):
    def test_standard_input_closed(self):
        out, err, status = run_with(subprocess.DEVNULL, preexec_fn=lambda: os.close(0))
        self.assertEqual(out, CLOSING)
        self.assertEqual(err, read_error(b"Invalid argument" if ON_WINDOWS else
                                         b"Bad file descriptor"))
        self.assertEqual(status, 1)

    def test_standard_input_a_directory(self):
        directory = os.open("/", os.O_RDONLY)
        try:
            out, err, status = run_with(directory)
        finally:
            os.close(directory)
        self.assertEqual(out, CLOSING)
        self.assertEqual(err, read_error(b"Invalid argument" if ON_WINDOWS else b"Is a directory"))
        self.assertEqual(status, 1)

    @unix_only
    def test_non_blocking_input_with_nothing_ready(self):
        reader, writer = os.pipe()
        try:
            fcntl.fcntl(reader, fcntl.F_SETFL, fcntl.fcntl(reader, fcntl.F_GETFL) | os.O_NONBLOCK)
            out, err, status = run_with(reader)
        finally:
            os.close(reader)
            os.close(writer)
        self.assertEqual(out, CLOSING)
        self.assertEqual(
            err, b"fuzzy_brake: cannot read standard input: Resource temporarily unavailable\n")
        self.assertEqual(status, 1)

    @unittest.skipIf(ON_WINDOWS, "a pseudo-terminal is no Windows console")
    def test_a_terminal_that_hung_up_in_the_middle_of_a_query(self):
        # The program waits in its read when the terminal goes: the read fails, and so, as a
        # rule, does the line end that closes the cycle. The kernel marks the other side
        # closed, which fails the read, a moment before it hangs the terminal up, which fails
        # writes: a line end written in that moment still goes through (once in some 60
        # runs here), and then only the read is reported.
        with HungUpTerminal(b"Input distance: ", b"24\n") as terminal:
            wait_until_reading(terminal.proc.pid)
            terminal.hang_up()
            err, status = terminal.finish()
        read_failed = b"fuzzy_brake: cannot read standard input: Input/output error\n"
        self.assertIn(err, (b"fuzzy_brake: cannot write standard output: Input/output error\n" +
                            read_failed, read_failed))
        self.assertEqual(status, 1)

    @unittest.skipIf(ON_WINDOWS, "a pseudo-terminal is no Windows console")
    def test_a_terminal_that_hung_up_between_queries(self):
        # Stopped while the terminal goes, the program finds it hung up when it reads again:
        # that read says end of input, and only the failed line end tells it from Ctrl-D.
        with HungUpTerminal(b"Input speed: ", b"") as terminal:
            wait_until_reading(terminal.proc.pid)
            os.kill(terminal.proc.pid, signal.SIGSTOP)
            wait_until_stopped(terminal.proc.pid)
            terminal.hang_up()
            os.kill(terminal.proc.pid, signal.SIGCONT)
            err, status = terminal.finish()
        self.assertEqual(err, b"fuzzy_brake: cannot write standard output: Input/output error\n")
        self.assertEqual(status, 1)


# The system call number of read(2) on the machine that runs the program, or its emulator.
READ_SYSCALL = {"x86_64": 0, "aarch64": 63}.get(platform.machine())


def wait_until_reading(pid: int):
    """Waits until a thread of the process is blocked reading file descriptor 0, as the kernel
    shows it, so that what the test does next meets the program in its read."""
    if READ_SYSCALL is None:
        raise unittest.SkipTest(f"read(2)'s number on {platform.machine()} is not known here")
    deadline = time.monotonic() + time_left()
    while time.monotonic() < deadline:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/syscall", encoding="ascii") as syscall:
                    fields = syscall.read().split()
            except OSError:
                continue
            if len(fields) > 1 and fields[0] == str(READ_SYSCALL) and int(fields[1], 16) == 0:
                return
        time.sleep(0.002)
    raise AssertionError("the program never waited in a read of its standard input")


def wait_until_stopped(pid: int):
    """Waits until the kernel shows every thread of the process stopped by a signal."""
    deadline = time.monotonic() + time_left()
    while time.monotonic() < deadline:
        states = []
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/stat", encoding="ascii") as stat:
                states.append(stat.read().rsplit(")", 1)[1].split()[0])
        if all(state == "T" for state in states):
            return
        time.sleep(0.002)
    raise AssertionError("the program did not stop")


class HungUpTerminal:
    """The program on a pseudo-terminal that is not its controlling one, with standard error
    on a pipe; it is answered until the screen ends with `until`, then hang_up() closes the
    terminal's other end."""

    def __init__(self, until: bytes, answer: bytes):
        self.until, self.answer = until, answer
        self.controller, terminal = os.openpty()
        self.proc = subprocess.Popen(command(), stdin=terminal, stdout=terminal,
                                     stderr=subprocess.PIPE, start_new_session=True)
        os.close(terminal)

    def __enter__(self):
        screen = b""
        while not screen.endswith(self.until):
            ready, _, _ = select.select([self.controller], [], [], time_left())
            if not ready:
                raise AssertionError(f"no prompt: {screen!r}")
            screen += os.read(self.controller, 4096)
            if screen.endswith(b"Input speed: ") and self.until != b"Input speed: ":
                os.write(self.controller, self.answer)
        return self

    def hang_up(self):
        os.close(self.controller)
        self.controller = None

    def finish(self):
        err = read_to_end(self.proc.stderr)
        return err, self.proc.wait(timeout=time_left())

    def __exit__(self, *_):
        if self.controller is not None:
            os.close(self.controller)
        self.proc.kill()
        self.proc.wait()
        self.proc.stderr.close()


class WriteErrors(unittest.TestCase):
    def test_a_full_device(self):
        with open("/dev/full", "wb") as full:
            _, err, status = run_with(subprocess.DEVNULL, stdout=full)
        self.assertEqual(err, b"fuzzy_brake: cannot write standard output: "
                              b"No space left on device\n")
        self.assertEqual(status, 1)

    def test_standard_output_closed(self):
        _, err, status = run_with(subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  preexec_fn=lambda: os.close(1))
        self.assertEqual(err, b"fuzzy_brake: cannot write standard output: Bad file descriptor\n")
        self.assertEqual(status, 1)

    @unittest.skipIf(ON_WINDOWS, "under wine the file-size limit stops every write, not the last")
    def test_only_the_last_line_end_fails(self):
        # A file size limit one byte short of the whole session: every write but the last
        # fits. SIGXFSZ is ignored so that the write fails instead of killing the process.
        whole = answered(b"0.5") + CLOSING

        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (len(whole) - 1, len(whole) - 1))

        with tempfile.TemporaryFile() as stdin_file, tempfile.TemporaryFile() as stdout_file:
            stdin_file.write(b"24 600 4\n")
            stdin_file.seek(0)
            _, err, status = run_with(stdin_file, stdout=stdout_file, preexec_fn=limit_file_size)
            stdout_file.seek(0)
            self.assertEqual(stdout_file.read(), whole[:-1])
        self.assertEqual(err, b"fuzzy_brake: cannot write standard output: File too large\n")
        self.assertEqual(status, 1)


class Diagnostics(unittest.TestCase):
    @native_only
    def test_each_message_is_one_write(self):
        strace = shutil.which("strace")
        self.assertIsNotNone(strace, "strace is needed (scripts/install-prerequisites)")
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "writes")
            done = subprocess.run(
                [strace, "-qq", "-e", "trace=write", "-e", "signal=none", "-s", "256", "-o", log,
                 BINARY], input=b"abc\n24 x" + b"\xff" * 50 + b"\n24 600", capture_output=True,
                timeout=time_left(), check=False,
                # LeakSanitizer cannot run under ptrace; the other sanitizers can.
                env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
            with open(log, encoding="ascii") as writes:
                to_stderr = [line for line in writes if line.startswith("write(2,")]
        self.assertEqual(done.returncode, 1)
        self.assertEqual(len(done.stderr.splitlines()), 3)
        self.assertEqual(len(to_stderr), 3, to_stderr)
        for call, line in zip(to_stderr, done.stderr.splitlines(keepends=True)):
            self.assertTrue(call.rstrip().endswith(f"= {len(line)}"), call)


class StartUp(unittest.TestCase):
    @native_only
    @unittest.skipIf(os.environ.get("FUZZY_BRAKE_SANITIZED"), "sanitizers reserve more memory")
    def test_too_little_memory_for_the_tables(self):
        limit = 40 * 1024 * 1024  # below the 54 MB the three tables need
        done = subprocess.run(command(), input=b"24 600 4\n", capture_output=True,
                              timeout=time_left(), check=False,
                              preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS,
                                                                    (limit, limit)))
        self.assertEqual(done.stdout, b"")
        self.assertEqual(done.stderr,
                         b"fuzzy_brake: cannot allocate memory for the rule tables (about 54 MB)\n")
        self.assertEqual(done.returncode, 2)


class RejectedValues(unittest.TestCase):
    CASES = [
        (b"abc 600 4\n", b"Input speed: \n", b'fuzzy_brake: speed: "abc" is not a number\n'),
        (b"24 abc 4\n", b"Input speed: Input distance: \n",
         b'fuzzy_brake: distance: "abc" is not a number\n'),
        (b"24 600 4abc\n", PROMPTS + b"\n", b'fuzzy_brake: brake: "4abc" is not a number\n'),
        (b"1,5 600 4\n", b"Input speed: \n",
         b'fuzzy_brake: speed: "1,5" is not a number; commas separate values only with --csv\n'),
        (b"nan 600 4\n", b"Input speed: \n", b'fuzzy_brake: speed: "nan" is not a number\n'),
        (b"24 600 inf\n", PROMPTS + b"\n", b'fuzzy_brake: brake: "inf" is not a number\n'),
        (b"1e400 600 4\n", b"Input speed: \n",
         b'fuzzy_brake: speed: "1e400" is out of range for a double\n'),
        (b"24 -1E309 4\n", b"Input speed: Input distance: \n",
         b'fuzzy_brake: distance: "-1E309" is out of range for a double\n'),
        (b"\x1b[2J\xff 600 4\n", b"Input speed: \n",
         b'fuzzy_brake: speed: "\\x1b[2J\\xff" is not a number\n'),
        (b"x" * 50 + b"\n", b"Input speed: \n",
         b'fuzzy_brake: speed: "' + b"x" * 40 + b'"... is not a number\n'),
        (b"24." + b"0" * 1022 + b" 600 4\n", b"Input speed: \n",
         b'fuzzy_brake: speed: "24.' + b"0" * 37 + b'"... is too long to be a number\n'),
    ]

    def test_each_rejected_token(self):
        for line, cycle, message in self.CASES:
            with self.subTest(line=line):
                out, err, status = run(line + b"20 700 4\n")
                self.assertEqual(out, cycle + answered(b"1") + CLOSING)
                self.assertEqual(err, message)
                self.assertEqual(status, 1)

    def test_a_number_of_1024_bytes_is_read(self):
        out, err, status = run(b"24." + b"0" * 1021 + b" 600 4\n")
        self.assertEqual((out, err, status), (answered(b"0.5") + CLOSING, b"", 0))

    def test_tiny_number_reads_as_zero(self):
        self.assertEqual(run(b"1e-400 1e3 0\n"), (answered(b"0") + CLOSING, b"", 0))


USAGE_HINT = b"fuzzy_brake: Try 'fuzzy_brake --help' for more information.\n"


class Arguments(unittest.TestCase):
    def test_help(self):
        out, err, status = run(b"24 600 4\n", "--help")
        self.assertTrue(out.startswith(b"Usage: fuzzy_brake [--exact] [--explain] [--]\n"), out)
        self.assertIn(b"fuzzy_brake < queries.txt", out)
        self.assertIn(b"fuzzy_brake.txt" if ON_WINDOWS else b"man fuzzy_brake", out)
        self.assertIn(b"Ctrl-Z then Enter" if ON_WINDOWS else b"Ctrl-D", out)
        self.assertEqual((err, status), (b"", 0))

    def test_version(self):
        self.assertEqual(run(b"", "--version"), (b"fuzzy_brake 1.8.0\n", b"", 0))

    def test_help_and_version_win_whatever_else_is_given(self):
        help_text = run(b"", "--help")[0]
        for args in (("--help", "bogus"), ("bogus", "--help"), ("--help", "--", "x"),
                     ("--table", "--explain", "--help"), ("--csv", "--table", "--help"),
                     ("--help", "--", "--help")):
            with self.subTest(args=args):
                self.assertEqual(run(b"24 600 4\n", *args), (help_text, b"", 0))
        for args in (("--version", "bogus"), ("a", "b", "--version"), ("--version", "--", "x"),
                     ("--exact", "--table", "--version")):
            with self.subTest(args=args):
                self.assertEqual(run(b"", *args), (b"fuzzy_brake 1.8.0\n", b"", 0))

    def test_anything_else_is_refused(self):
        for args, shown in (((("queries.txt",), b"'queries.txt'")), (("-x",), b"'-x'"),
                            (("24", "600", "4"), b"'24'"), (("--csv", "q.csv"), b"'q.csv'"),
                            (("--", "--help"), b"'--help'"), (("--", "--version"), b"'--version'")):
            with self.subTest(args=args):
                self.assertEqual(run(b"24 600 4\n", *args),
                                 (b"", b"fuzzy_brake: unexpected argument " + shown + b"\n" +
                                  USAGE_HINT, 2))

    def test_refused_at_once_without_waiting_for_input(self):
        # Standard input stays open: a program that went on to read it would never end.
        with subprocess.Popen(command("queries.txt"), stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE) as proc:
            try:
                self.assertEqual(proc.wait(timeout=time_left()), 2)
                self.assertEqual(read_to_end(proc.stdout), b"")
            finally:
                proc.kill()

    @native_only
    @unittest.skipIf(os.environ.get("FUZZY_BRAKE_SANITIZED"), "sanitizers reserve more memory")
    def test_refused_before_the_tables_are_built(self):
        limit = 40 * 1024 * 1024  # too little for the tables
        done = subprocess.run(command("queries.txt"), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=time_left(), check=False,
                              preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS,
                                                                    (limit, limit)))
        self.assertEqual((done.stdout, done.returncode), (b"", 2))
        self.assertTrue(done.stderr.startswith(b"fuzzy_brake: unexpected argument"),
                        done.stderr)


class EndOfOptions(unittest.TestCase):
    def test_a_double_dash_alone_runs_a_session(self):
        self.assertEqual(run(b"24 600 4\n", "--"), (answered(b"0.5") + CLOSING, b"", 0))

    def test_an_option_after_it_is_an_argument_and_refused(self):
        for args, shown in ((("--", "--help"), b"'--help'"), (("--", "--"), b"'--'"),
                            (("--explain", "--", "q.txt"), b"'q.txt'")):
            with self.subTest(args=args):
                self.assertEqual(run(b"24 600 4\n", *args),
                                 (b"", b"fuzzy_brake: unexpected argument " + shown + b"\n" +
                                  USAGE_HINT, 2))


class Explain(unittest.TestCase):
    CASES = explained_queries()

    def test_the_table_is_there(self):
        self.assertTrue(self.CASES, "tests/explained_queries.txt holds no query")

    def test_each_query_alone(self):
        for typed, written in self.CASES:
            with self.subTest(typed=typed):
                self.assertEqual(run(typed + b"\n", "--explain"),
                                 (PROMPTS + written + b"\n" + CLOSING, b"", 0))

    def test_all_queries_in_one_run(self):
        out, err, status = run(b"\n".join(typed for typed, _ in self.CASES) + b"\n", "--explain")
        self.assertEqual(out, b"".join(PROMPTS + written + b"\n" for _, written in self.CASES) +
                         CLOSING)
        self.assertEqual((err, status), (b"", 0))

    def test_a_rejected_value_is_named_and_not_explained(self):
        out, err, status = run(b"fast 600 4\n41 700 4\n", "--explain")
        self.assertEqual(out, b"Input speed: \n" + PROMPTS +
                         b"no grid point: speed 41 is outside 0 to 40\n\n" + CLOSING)
        self.assertEqual((err, status), (b'fuzzy_brake: speed: "fast" is not a number\n', 1))

    def test_options_that_cannot_go_together_are_refused(self):
        for args, pair in ((("--table", "--explain"), b"--explain and --table"),
                           (("--explain", "--table"), b"--explain and --table"),
                           (("--exact", "--table"), b"--exact and --table"),
                           (("--table", "--csv"), b"--csv and --table"),
                           (("--csv", "--explain"), b"--explain and --csv")):
            with self.subTest(args=args):
                self.assertEqual(run(b"24 600 4\n", *args), (
                    b"", b"fuzzy_brake: " + pair + b" cannot be used together\n" + USAGE_HINT, 2))


class Exact(unittest.TestCase):
    CASES = explained_queries("exact_queries.txt")

    def test_the_table_is_there(self):
        self.assertTrue(self.CASES, "tests/exact_queries.txt holds no query")

    def test_each_query_alone_explained(self):
        for typed, written in self.CASES:
            with self.subTest(typed=typed):
                self.assertEqual(run(typed + b"\n", "--exact", "--explain"),
                                 (PROMPTS + written + b"\n" + CLOSING, b"", 0))

    def test_all_queries_in_one_run(self):
        out, err, status = run(b"\n".join(typed for typed, _ in self.CASES) + b"\n", "--exact")
        results = [written.split(b"\n")[0] for _, written in self.CASES]
        self.assertEqual(out, b"".join(
            PROMPTS + (result + b"\n" if result.startswith(b"Total_Mui") else b"") + b"\n"
            for result in results) + CLOSING)
        self.assertEqual((err, status), (b"", 0))

    def test_between_the_grid_points_the_rules_answer_not_the_grid(self):
        self.assertEqual(run(b"22 650 4.5\n")[0], answered(b"0.75") + CLOSING)
        self.assertEqual(run(b"22 650 4.5\n", "--exact")[0], answered(b"0.5625") + CLOSING)


# The model written once more, apart from the program: each set's feet, peak and slope, and
# whether the distance from the peak is multiplied by the slope or divided by it.
SETS = {
    "speed_20": (12.0, 20.0, 28.0, "*", 0.125),
    "distance_700": (500.0, 700.0, 900.0, "/", 200.0),
    "brake_4": (2.0, 4.0, 6.0, "*", 0.5),
    "speed_28": (20.0, 28.0, 36.0, "*", 0.125),
    "distance_500": (300.0, 500.0, 700.0, "/", 200.0),
    "brake_5": (3.0, 5.0, 7.0, "*", 0.5),
}


def degree(name: str, x: float) -> float:
    left, peak, right, form, slope = SETS[name]
    if x < left or x > right:
        return 0.0
    off_peak = peak - x if x <= peak else x - peak
    return 1.0 - (off_peak * slope if form == "*" else off_peak / slope)


def fire(a: float, b: float, c: float) -> float:
    return (a if b >= a else b) * c


def expected_table() -> list:
    """Every row the table must hold, in grid order, each number as printf's %g writes it."""
    axes = {"speed": range(41), "distance": range(1001), "brake": range(11)}
    degrees = {name: [degree(name, float(x)) for x in axes[name.split("_")[0]]] for name in SETS}
    rows = [b"speed,distance,brake,rule_1,rule_2,total_mui"]
    for s in axes["speed"]:
        for d in axes["distance"]:
            for b in axes["brake"]:
                rule_1 = fire(degrees["speed_20"][s], degrees["distance_700"][d],
                              degrees["brake_4"][b])
                rule_2 = fire(degrees["speed_28"][s], degrees["distance_500"][d],
                              degrees["brake_5"][b])
                total = rule_1 if rule_2 < rule_1 else rule_2
                rows.append(b"%d,%d,%d,%s,%s,%s" % (s, d, b, b"%g" % rule_1, b"%g" % rule_2,
                                                      b"%g" % total))
    return rows


class Table(unittest.TestCase):
    def test_every_grid_point_as_an_independent_model_gives_it(self):
        out, err, status = run(b"", "--table")
        self.assertEqual((err, status), (b"", 0))
        self.assertTrue(out.endswith(b"\n"), out[-40:])
        rows = out[:-1].split(b"\n")
        expected = expected_table()
        self.assertEqual(len(rows), len(expected))
        for number, (row, wanted) in enumerate(zip(rows, expected)):
            if row != wanted:
                self.fail(f"row {number}: {row!r}, expected {wanted!r}")
        for known in (b"24,600,4,0.5,0.25,0.5", b"20,699,3,0.4975,0,0.4975",
                      b"27,699,4,0.125,0.0025,0.125", b"26,520,5,0.05,0.75,0.75"):
            self.assertIn(known, rows)

    def test_reads_no_input(self):
        # Standard input stays open: a program that read it would never end.
        with subprocess.Popen(command("--table"), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) as proc:
            try:
                self.assertEqual(len(read_to_end(proc.stdout).split(b"\n")), 451453)
                self.assertEqual(proc.wait(timeout=time_left()), 0)
            finally:
                proc.kill()

    def test_a_full_device(self):
        with open("/dev/full", "wb") as full:
            out, err, status = run_with(subprocess.DEVNULL, stdout=full, args=("--table",))
        self.assertEqual(err, b"fuzzy_brake: cannot write standard output: "
                              b"No space left on device\n")
        self.assertEqual((out, status), (None, 1))

    @unix_only
    def test_a_closed_pipe_ends_it_by_sigpipe(self):
        with subprocess.Popen(command("--table"), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE) as proc:
            try:
                self.assertEqual(read_expected(proc.stdout, b"speed,"), b"speed,")
                proc.stdout.close()
                err = read_to_end(proc.stderr)
                self.assertEqual(proc.wait(timeout=time_left()), -signal.SIGPIPE)
            finally:
                proc.kill()
        self.assertEqual(err, b"")

    @unix_only
    def test_with_sigpipe_ignored_a_closed_pipe_is_reported(self):
        with subprocess.Popen(command("--table"), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              restore_signals=False,
                              preexec_fn=lambda: signal.signal(signal.SIGPIPE,
                                                               signal.SIG_IGN)) as proc:
            try:
                self.assertEqual(read_expected(proc.stdout, b"speed,"), b"speed,")
                proc.stdout.close()
                err = read_to_end(proc.stderr)
                self.assertEqual(proc.wait(timeout=time_left()), 1)
            finally:
                proc.kill()
        self.assertEqual(err, b"fuzzy_brake: cannot write standard output: Broken pipe\n")


CRISP_PROMPTS = b"Input speed: Input distance: "
CRISP_CSV_HEADER = b"speed,distance,brake,status\n"


def crisp_queries():
    """tests/crisp_queries.txt: the method, the typed speed and distance, what is written."""
    return [(typed.split(b" ", 1)[0].decode(), typed.split(b" ", 1)[1], written)
            for typed, written in explained_queries("crisp_queries.txt")]


def exact_centroid(speed: int, distance: int):
    """The centroid of the combined set in exact rational arithmetic, from the doubles the sets
    give for the strengths: each piece of B between the brake sets' feet, peaks and the points
    where the two scaled triangles cross. None when no rule fires."""
    w1 = Fraction(fire(degree("speed_20", speed), degree("distance_700", distance), 1.0))
    w2 = Fraction(fire(degree("speed_28", speed), degree("distance_500", distance), 1.0))
    if w1 == 0 and w2 == 0:
        return None

    def triangle(left, peak, right, x):
        if left <= x <= peak:
            return (x - left) / (peak - left)
        if peak <= x <= right:
            return (right - x) / (right - peak)
        return Fraction(0)

    def scaled(x):
        return w1 * triangle(2, 4, 6, x), w2 * triangle(3, 5, 7, x)

    xs = [Fraction(k) for k in (2, 3, 4, 5, 6, 7)]
    for a, b in zip(xs[:-1], xs[1:]):
        (p_a, q_a), (p_b, q_b) = scaled(a), scaled(b)
        if (p_a - q_a) * (p_b - q_b) < 0:
            xs.append(a + (b - a) * (p_a - q_a) / ((p_a - q_a) - (p_b - q_b)))
    xs.sort()
    area = moment = Fraction(0)
    for a, b in zip(xs[:-1], xs[1:]):
        y_a, y_b = max(scaled(a)), max(scaled(b))
        area += (b - a) * (y_a + y_b) / 2
        moment += (b - a) * (y_a * (2 * a + b) + y_b * (a + 2 * b)) / 6
    return moment / area


class Crisp(unittest.TestCase):
    CASES = crisp_queries()

    def test_the_table_is_there(self):
        self.assertTrue(self.CASES, "tests/crisp_queries.txt holds no query")

    def test_each_query_alone_explained(self):
        for method, typed, written in self.CASES:
            with self.subTest(method=method, typed=typed):
                self.assertEqual(run(typed + b"\n", f"--crisp={method}", "--explain"),
                                 (CRISP_PROMPTS + written + b"\n" + CLOSING, b"", 0))

    def test_all_queries_of_a_method_in_one_run(self):
        for method in ("centroid", "bisector", "mom", "som", "lom"):
            cases = [(typed, written) for m, typed, written in self.CASES if m == method]
            with self.subTest(method=method):
                out, err, status = run(b"\n".join(typed for typed, _ in cases) + b"\n",
                                       f"--crisp={method}")
                results = [written.split(b"\n")[0] for _, written in cases]
                self.assertEqual(out, b"".join(
                    CRISP_PROMPTS + (result + b"\n" if result.startswith(b"Brake = ") else b"") +
                    b"\n" for result in results) + CLOSING)
                self.assertEqual((err, status), (b"", 0))

    def test_piped_a_session_asks_for_speed_and_distance_alone(self):
        self.assertEqual(run(b"22 650\n24\n600\n", "--crisp"), (
            b"Input speed: Input distance: Brake = 4.12745\n\n"
            b"Input speed: Input distance: Brake = 4.5\n\nInput speed: \n", b"", 0))
        self.assertEqual(run(b"22 650\n24\n", "--crisp", "--exact"), (
            b"Input speed: Input distance: Brake = 4.12745\n\nInput speed: Input distance: \n",
            b"fuzzy_brake: input ended before the query was complete\n", 1))
        self.assertEqual(run(b"fast\n22 650\n", "--crisp")[1:],
                         (b'fuzzy_brake: speed: "fast" is not a number\n', 1))

    def test_an_unknown_method_is_refused_before_anything_is_read(self):
        for args, shown in ((("--crisp=median",), b"'median'"), (("--crisp=",), b"''"),
                            (("--table", "--crisp=CENTROID"), b"'CENTROID'")):
            with self.subTest(args=args):
                self.assertEqual(run(b"22 650\n", *args), (
                    b"", b"fuzzy_brake: unknown method " + shown +
                    b" for --crisp (centroid, bisector, mom, som, lom, all)\n" + USAGE_HINT, 2))
        self.assertEqual(run(b"", "--crisp=som", "--crisp=lom"), (
            b"", b"fuzzy_brake: --crisp=som and --crisp=lom cannot be used together\n" +
            USAGE_HINT, 2))

    def test_the_control_surface_as_an_exact_model_gives_it(self):
        out, err, status = run(b"", "--table", "--crisp")
        self.assertEqual((err, status), (b"", 0))
        rows = out.split(b"\n")
        self.assertEqual(rows[0], b"speed,distance,brake")
        self.assertEqual(rows[-1], b"")
        self.assertEqual(len(rows), 41 * 1001 + 2)
        number = 1
        for s in range(41):
            for d in range(1001):
                centroid = exact_centroid(s, d)
                wanted = b"%d,%d," % (s, d) + (b"%g" % centroid if centroid is not None else b"")
                if rows[number] != wanted:
                    self.fail(f"row {number}: {rows[number]!r}, expected {wanted!r}")
                number += 1
        self.assertIn(b"22,650,4.12745", rows)

    def test_csv_lines_with_every_status(self):
        out, err, status = run(b"speed,distance\n22,650\n5 650\r\n41,1\n\n22\n1,2,3\n"
                               b"abc,1\n24,600", "--csv", "--crisp")
        self.assertEqual(out, CRISP_CSV_HEADER + b"22,650,4.12745,ok\n5,650,,no_rule\n"
                              b"41,1,,outside\n,,,rejected\n,,,rejected\n,,,rejected\n"
                              b"24,600,4.5,ok\n")
        self.assertEqual(err, b"fuzzy_brake: line 6: only 1 field; a query is speed, distance\n"
                              b"fuzzy_brake: line 7: more than 2 fields; a query is speed, "
                              b"distance\n"
                              b'fuzzy_brake: line 8: speed: "abc" is not a number\n')
        self.assertEqual(status, 1)

    def test_a_pipe_that_pauses_gets_each_row_before_it_ends(self):
        with subprocess.Popen(command("--csv", "--crisp=bisector"), stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0) as proc:
            try:
                self.assertEqual(read_expected(proc.stdout, CRISP_CSV_HEADER), CRISP_CSV_HEADER)
                proc.stdin.write(b"22,650\n")
                self.assertEqual(read_expected(proc.stdout, b"22,650,4.06351,ok\n"),
                                 b"22,650,4.06351,ok\n")
                proc.stdin.write(b"1,2,3")  # rejected at its third field, line end or not
                self.assertEqual(read_expected(proc.stdout, b",,,rejected\n"), b",,,rejected\n")
                proc.stdin.write(b"\n24,6")
                time.sleep(0.2)
                proc.stdin.write(b"00\n")
                self.assertEqual(read_expected(proc.stdout, b"24,600,4.5,ok\n"),
                                 b"24,600,4.5,ok\n")
                proc.stdin.close()
                self.assertEqual(proc.wait(timeout=time_left()), 1)
                self.assertEqual(read_to_end(proc.stdout), b"")
            finally:
                proc.kill()


def csv_file(name: str) -> bytes:
    """A file of the shared --csv session (tests/csv/README.md)."""
    with open(os.path.join(TESTS, "csv", name), "rb") as shared:
        return shared.read()


CSV_HEADER = b"speed,distance,brake,total_mui,status\n"


def many_queries(count: int) -> bytes:
    return b"24,600,4\n" * count


class Csv(unittest.TestCase):
    def test_the_shared_session_byte_for_byte(self):
        queries = csv_file("queries.csv")
        self.assertEqual(run(queries, "--csv"),
                         (csv_file("answers.csv"), csv_file("messages.txt"), 1))
        self.assertEqual(run(queries, "--csv", "--exact"),
                         (csv_file("exact_answers.csv"), csv_file("messages.txt"), 1))

    def test_every_grid_point_as_the_table_gives_it(self):
        table, _, status = run(b"", "--table")
        self.assertEqual(status, 0)
        rows = table.split(b"\n")[1:-1]
        points = b"".join(b"%d,%d,%d\n" % (s, d, b)
                          for s in range(41) for d in range(1001) for b in range(11))
        expected = [b",".join(row.split(b",")[0:3] + [row.split(b",")[5], b"ok"]) for row in rows]
        self.assertEqual(len(expected), 451451)
        for args in (("--csv",), ("--csv", "--exact")):
            with self.subTest(args=args):
                out, err, status = run(points, *args)
                self.assertEqual((err, status), (b"", 0))
                answers = out.split(b"\n")
                self.assertEqual(answers[0] + b"\n", CSV_HEADER)
                self.assertEqual(answers[-1], b"")
                self.assertEqual(len(answers), len(expected) + 2)
                for number, (row, wanted) in enumerate(zip(answers[1:-1], expected)):
                    if row != wanted:
                        self.fail(f"line {number + 1}: {row!r}, expected {wanted!r}")

    def test_a_pipe_that_pauses_gets_each_row_before_it_ends(self):
        for args, answers in ((("--csv",), (b"24.9,600.7,4.5,0.5,ok\n", b"26,520,5,0.75,ok\n")),
                              (("--csv", "--exact"),
                               (b"24.9,600.7,4.5,0.372375,ok\n", b"26,520,5,0.75,ok\n"))):
            with self.subTest(args=args), subprocess.Popen(
                    command(*args), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, bufsize=0) as proc:
                try:
                    self.assertEqual(read_expected(proc.stdout, CSV_HEADER), CSV_HEADER)
                    proc.stdin.write(b"24.9,600.7,4.5\r\n")
                    self.assertEqual(read_expected(proc.stdout, answers[0]), answers[0])
                    proc.stdin.write(b"abc,1,1\n")
                    self.assertEqual(read_expected(proc.stdout, b",,,,rejected\n"),
                                     b",,,,rejected\n")
                    message = b'fuzzy_brake: line 2: speed: "abc" is not a number\n'
                    self.assertEqual(read_expected(proc.stderr, message), message)
                    proc.stdin.write(b"26,52")  # half a line: nothing to answer yet
                    time.sleep(0.2)
                    proc.stdin.write(b"0,5\n")
                    self.assertEqual(read_expected(proc.stdout, answers[1]), answers[1])
                    proc.stdin.close()
                    self.assertEqual(proc.wait(timeout=time_left()), 1)
                    self.assertEqual(read_to_end(proc.stdout), b"")
                finally:
                    proc.kill()

    def test_a_full_device(self):
        with open("/dev/full", "wb") as full, tempfile.TemporaryFile() as queries:
            queries.write(many_queries(10))
            queries.seek(0)
            out, err, status = run_with(queries, stdout=full, args=("--csv",))
        self.assertEqual(err, b"fuzzy_brake: cannot write standard output: "
                              b"No space left on device\n")
        self.assertEqual((out, status), (None, 1))

    def closed_early(self, preexec_fn=None):
        """--csv on a large file of queries, its output pipe closed after the header."""
        with tempfile.TemporaryFile() as queries:
            queries.write(many_queries(200000))
            queries.seek(0)
            with subprocess.Popen(command("--csv"), stdin=queries, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, restore_signals=preexec_fn is None,
                                  preexec_fn=preexec_fn) as proc:
                try:
                    self.assertEqual(read_expected(proc.stdout, b"speed,"), b"speed,")
                    proc.stdout.close()
                    err = read_to_end(proc.stderr)
                    return err, proc.wait(timeout=time_left())
                finally:
                    proc.kill()

    @unix_only
    def test_a_closed_pipe_ends_it_by_sigpipe(self):
        self.assertEqual(self.closed_early(), (b"", -signal.SIGPIPE))

    @unix_only
    def test_with_sigpipe_ignored_a_closed_pipe_is_reported(self):
        self.assertEqual(
            self.closed_early(lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)),
            (b"fuzzy_brake: cannot write standard output: Broken pipe\n", 1))

    def test_standard_input_closed_or_a_directory(self):
        out, err, status = run_with(subprocess.DEVNULL, preexec_fn=lambda: os.close(0),
                                    args=("--csv",))
        self.assertEqual((out, status), (CSV_HEADER, 1))
        self.assertEqual(err, read_error(b"Invalid argument" if ON_WINDOWS else
                                         b"Bad file descriptor"))
        directory = os.open("/", os.O_RDONLY)
        try:
            out, err, status = run_with(directory, args=("--csv", "--exact"))
        finally:
            os.close(directory)
        self.assertEqual((out, status), (CSV_HEADER, 1))
        self.assertEqual(err, read_error(b"Invalid argument" if ON_WINDOWS else b"Is a directory"))

    @unix_only
    def test_non_blocking_input_with_nothing_ready(self):
        reader, writer = os.pipe()
        try:
            fcntl.fcntl(reader, fcntl.F_SETFL, fcntl.fcntl(reader, fcntl.F_GETFL) | os.O_NONBLOCK)
            out, err, status = run_with(reader, args=("--csv",))
        finally:
            os.close(reader)
            os.close(writer)
        self.assertEqual((out, status), (CSV_HEADER, 1))
        self.assertEqual(err, read_error(b"Resource temporarily unavailable"))

    def test_an_endless_line_is_rejected_at_once_in_bounded_memory(self):
        for args in (("--csv",), ("--csv", "--exact")):
            with self.subTest(args=args), open("/dev/zero", "rb") as zeros, subprocess.Popen(
                    command(*args), stdin=zeros, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE) as proc:
                try:
                    message = (b'fuzzy_brake: line 1: speed: "' + b"\\x00" * 40 +
                               b'"... is too long to be a number\n')
                    self.assertEqual(read_expected(proc.stderr, message), message)
                    self.assertEqual(read_expected(proc.stdout, CSV_HEADER + b",,,,rejected\n"),
                                     CSV_HEADER + b",,,,rejected\n")
                    time.sleep(1)  # hundreds of MB more are read and passed over meanwhile
                    self.assertIsNone(proc.poll())
                    if MEASURES_MEMORY:
                        with open(f"/proc/{proc.pid}/status", encoding="ascii") as status:
                            fields = dict(line.split(":", 1) for line in status)
                        limit = 80 if len(args) == 1 else 8
                        self.assertLess(int(fields["VmHWM"].split()[0]), limit * 1024,
                                        fields["VmHWM"])
                finally:
                    proc.kill()

    def test_a_line_of_endless_fields_is_rejected_at_once(self):
        with subprocess.Popen(command("--csv", "--exact"), stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0) as proc:
            try:
                proc.stdin.write(b"24,600,4\n1,2,3,4")
                message = (b"fuzzy_brake: line 2: more than 3 fields; "
                           b"a query is speed, distance, brake\n")
                self.assertEqual(read_expected(proc.stderr, message), message)
                for _ in range(100):  # the line goes on, and is passed over
                    proc.stdin.write(b",5" * 5000)
                proc.stdin.write(b"\n20,700,4\n")
                proc.stdin.close()
                rows = CSV_HEADER + b"24,600,4,0.5,ok\n,,,,rejected\n20,700,4,1,ok\n"
                self.assertEqual(read_expected(proc.stdout, rows), rows)
                self.assertEqual(proc.wait(timeout=time_left()), 1)
            finally:
                proc.kill()


# The reader's python3 is Debian's, with its pandas; this script may run under another.
DEBIAN_PYTHON = "/usr/bin/python3"


def debian_python_has(module: str) -> bool:
    return not EMULATOR and os.access(DEBIAN_PYTHON, os.X_OK) and subprocess.run(
        [DEBIAN_PYTHON, "-c", f"import {module}"], capture_output=True, timeout=60,
        check=False).returncode == 0


class CsvAsSpreadsheetsWriteIt(unittest.TestCase):
    """Files as spreadsheets and pandas write them, through the binary: each gives the rows of
    the same data written plainly; and with --keep-columns pandas gets its columns back."""

    PLAIN = b"24,600,4\n22,650,4.5\n"
    FILES = {
        "quoted, with a note of commas and line ends":
            b'"speed","distance","brake","note"\r\n"24","600","4","a, ""b""\r\nc"\r\n'
            b'"22","650","4.5",""\r\n',
        "semicolons and decimal commas": b"\xef\xbb\xbfZeit;Speed;Distance;Brake\r\n"
                                         b"08:00;24;600;4\r\n08:01;22;650;4,5\r\n",
        "tabs, blanks within a field": b"time stamp\tspeed\tdistance\tbrake\n"
                                       b"2024-05-01 08:00\t24\t600\t4\n"
                                       b"2024-05-01 08:01\t22\t650\t4.5\n",
        "pandas with its index and time stamps": b",timestamp,speed,distance,brake\n"
                                                 b"0,2024-05-01 08:00:00+00:00,24,600,4\n"
                                                 b"1,2024-05-01 08:00:00.1+00:00,22,650,4.5\n",
    }

    def test_each_file_gives_the_rows_of_the_plain_data(self):
        for args in (("--csv",), ("--csv", "--exact"), ("--csv", "--crisp=all")):
            plain = run(self.PLAIN if "--crisp=all" not in args else b"24,600\n22,650\n", *args)
            self.assertEqual(plain[1:], (b"", 0))
            for name, data in self.FILES.items():
                with self.subTest(name=name, args=args):
                    self.assertEqual(run(data, *args), plain)

    def test_a_garbled_first_line_is_one_rejected_line(self):
        out, err, status = run(b"24\xc2\xa0600\xc2\xa04\n24,600,4\n22,650,4.5\n", "--csv")
        self.assertEqual(out, CSV_HEADER + b",,,,rejected\n24,600,4,0.5,ok\n22,650,4.5,0.75,ok\n")
        self.assertEqual(err, b"fuzzy_brake: line 1: only 1 field; a query is speed, distance, "
                              b"brake\n")
        self.assertEqual(status, 1)

    @unittest.skipUnless(debian_python_has("pandas"), "Debian's python3-pandas is not installed "
                                       "(scripts/install-prerequisites), or under an emulator")
    def test_the_other_columns_round_trip_through_pandas(self):
        script = r"""
import io, subprocess, sys
import pandas
notes = ["plain", "a, comma", 'a "quote"', "two\nlines", " blanks around ", "", "\u00e9t\u00e9",
         "CR\r\nLF", "brake"]
frame = pandas.DataFrame({
    "when": pandas.date_range("2024-05-01 08:00", periods=len(notes), freq="100ms", tz="UTC"),
    "Speed": [24, 22, 41, 24.9, 26, 0, 40, 20, 28][:len(notes)],
    "distance": [600, 650, 700, 600.7, 520, 0, 1000, 699, 500][:len(notes)],
    "brake": [4, 4.5, 4, 4.5, 5, 0, 10, 3, 5][:len(notes)],
    "note": notes,
    "status": ["x"] * len(notes),
})
for index in (False, True):
    text = frame.to_csv(index=index)
    done = subprocess.run([sys.argv[1], "--csv", "--keep-columns"], input=text.encode(),
                          capture_output=True, timeout=10, check=True)
    back = pandas.read_csv(io.BytesIO(done.stdout), dtype=str, keep_default_na=False)
    wanted = pandas.read_csv(io.StringIO(text), dtype=str, keep_default_na=False)
    assert list(back["input_status"]) == list(wanted["status"]), back
    for name in ("when", "note"):
        assert list(back[name]) == list(wanted[name]), (name, list(back[name]))
    assert list(back["note"]) == notes, list(back["note"])
    assert len(back.columns) == 5 + len(wanted.columns) - 3, list(back.columns)
print("ok")
"""
        done = subprocess.run([DEBIAN_PYTHON, "-c", script, BINARY], capture_output=True,
                              timeout=time_left(), check=False)
        self.assertEqual((done.stdout, done.stderr, done.returncode), (b"ok\n", b"", 0))


def shortest(value: float) -> bytes:
    """The shortest text that reads back as `value`, as the program writes a value in full."""
    text = repr(value)
    return (text[:-2] if text.endswith(".0") else text).encode()


class CsvAsDataComes(unittest.TestCase):
    """Real files: a header of names in any order, a spreadsheet's byte-order mark, every kind
    of line end; and the line mode's edges, each through the binary."""

    ROWS = [(b"24", b"600", b"4"), (b"22", b"650", b"4.5"), (b"41", b"700", b"4"),
            (b"26.7", b"520", b"5")]

    def standard(self, *args):
        return run(b"".join(b",".join(row) + b"\n" for row in self.ROWS), "--csv", *args)

    def test_a_header_places_the_columns_however_the_file_gives_them(self):
        order = {b"speed": 0, b"distance": 1, b"brake": 2}
        for names, line_end, mark in (
                ((b"distance", b"speed", b"brake"), b"\n", b""),
                ((b"Brake", b"DISTANCE", b"speed"), b"\r\n", b""),
                ((b" time ", b"speed", b"note", b"distance", b"brake"), b"\r", b"\xef\xbb\xbf"),
                ((b"speed", b"distance", b"brake"), b"\r\n", b"\xef\xbb\xbf")):
            rows = []
            for number, row in enumerate(self.ROWS):
                fields = [row[order[name.strip().lower()]] if name.strip().lower() in order
                          else b"x%d" % number for name in names]
                rows.append(b",".join(fields))
            data = mark + line_end.join([b",".join(names)] + rows) + line_end
            for args in ((), ("--exact",), ("--full-precision",)):
                with self.subTest(names=names, line_end=line_end, args=args):
                    self.assertEqual(run(data, "--csv", *args), self.standard(*args))

    def test_swapped_columns_are_answered_in_their_places(self):
        out, err, status = run(b"distance,speed,brake\n600,24,4\n520,26,5\n", "--csv")
        self.assertEqual(out, CSV_HEADER + b"24,600,4,0.5,ok\n26,520,5,0.75,ok\n")
        self.assertEqual((err, status), (b"", 0))

    def test_a_header_that_lacks_a_column_is_refused_before_any_row(self):
        with tempfile.TemporaryFile() as queries:
            queries.write(b"distance,speed\n" + b"600,24\n" * 100000)
            queries.seek(0)
            out, err, status = run_with(queries, args=("--csv",))
        self.assertEqual(out, CSV_HEADER)
        self.assertEqual(err, b"fuzzy_brake: line 1: the header names no brake column; "
                              b"it needs speed, distance and brake\n")
        self.assertEqual(status, 1)

    def test_a_lone_cr_ends_a_line_as_the_session_does(self):
        out, err, status = run(b"24,600,4\r26,520,5\rabc,1,1\r20,700,4", "--csv")
        self.assertEqual(out, CSV_HEADER + b"24,600,4,0.5,ok\n26,520,5,0.75,ok\n,,,,rejected\n"
                                           b"20,700,4,1,ok\n")
        self.assertEqual((err, status),
                         (b'fuzzy_brake: line 3: speed: "abc" is not a number\n', 1))

    def test_a_last_line_of_one_field_without_a_line_end_is_rejected(self):
        self.assertEqual(run(b"24,600,4\n1", "--csv"), (
            CSV_HEADER + b"24,600,4,0.5,ok\n,,,,rejected\n",
            b"fuzzy_brake: line 2: only 1 field; a query is speed, distance, brake\n", 1))

    def test_an_endless_field_after_a_query_gives_one_row_and_one_message_for_it(self):
        out, err, status = run(b"24,600,4\n" + b"\0" * 70000, "--csv")
        self.assertEqual(out, CSV_HEADER + b"24,600,4,0.5,ok\n,,,,rejected\n")
        self.assertEqual(err, b'fuzzy_brake: line 2: speed: "' + b"\\x00" * 40 +
                         b'"... is too long to be a number\n')
        self.assertEqual(status, 1)

    def test_a_faulty_line_and_a_blank_one_give_one_row_and_a_query_another(self):
        out, err, status = run(b"1,2,3,4\n\n20,700,4\n", "--csv")
        self.assertEqual(out, CSV_HEADER + b",,,,rejected\n20,700,4,1,ok\n")
        self.assertEqual(err.count(b"\n"), 1)
        self.assertEqual(status, 1)

    @unix_only
    def test_with_sigpipe_ignored_a_faulty_line_after_the_close_is_one_message(self):
        with subprocess.Popen(command("--csv"), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, bufsize=0, restore_signals=False,
                              preexec_fn=lambda: signal.signal(signal.SIGPIPE,
                                                               signal.SIG_IGN)) as proc:
            try:
                self.assertEqual(read_expected(proc.stdout, CSV_HEADER), CSV_HEADER)
                proc.stdout.close()
                proc.stdin.write(b"1,2,3,4\n")
                proc.stdin.close()
                self.assertEqual(read_to_end(proc.stderr),
                                 b"fuzzy_brake: cannot write standard output: Broken pipe\n")
                self.assertEqual(proc.wait(timeout=time_left()), 1)
            finally:
                proc.kill()

    @unittest.skipIf(ON_WINDOWS, "under wine the file-size limit stops every write, not the last")
    def test_the_last_rows_of_an_input_without_a_line_end_that_cannot_be_written(self):
        # Room for the header and the first row, which go out before the input ends; the
        # last line's row is written only then, and fails.
        written = CSV_HEADER + b"24,600,4,0.5,ok\n"

        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (len(written), len(written)))

        with tempfile.TemporaryFile() as stdin_file, tempfile.TemporaryFile() as stdout_file:
            stdin_file.write(b"24,600,4\n26,520,5")
            stdin_file.seek(0)
            _, err, status = run_with(stdin_file, stdout=stdout_file, preexec_fn=limit_file_size,
                                      args=("--csv",))
            stdout_file.seek(0)
            self.assertEqual(stdout_file.read(), written)
        self.assertEqual(err, b"fuzzy_brake: cannot write standard output: File too large\n")
        self.assertEqual(status, 1)

    def test_a_read_of_one_byte_is_data(self):
        # An empty line typed at a terminal, or a pipe that pauses after its line end.
        with subprocess.Popen(command("--csv"), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, bufsize=0) as proc:
            try:
                self.assertEqual(read_expected(proc.stdout, CSV_HEADER), CSV_HEADER)
                for byte in b"\n\n":
                    proc.stdin.write(bytes([byte]))
                    time.sleep(0.1)
                proc.stdin.write(b"24,600,4\n")
                time.sleep(0.1)
                proc.stdin.write(b"\n")
                self.assertEqual(read_expected(proc.stdout, b"24,600,4,0.5,ok\n"),
                                 b"24,600,4,0.5,ok\n")
                proc.stdin.close()
                self.assertEqual(proc.wait(timeout=time_left()), 0)
                self.assertEqual(read_to_end(proc.stderr), b"")
            finally:
                proc.kill()

    def test_rows_of_the_longest_values_across_many_blocks(self):
        # Each row as long as a row can be, so that a block without room for one more
        # would show here as a cut or a lost row.
        tiny = -2.2250738585072014e-308
        near = (24.900000000000002, 600.70000000000005, 4.5000000000000009)
        lines, rows = [], []
        for number in range(6000):
            if number % 2 == 0:
                lines.append(b",".join(shortest(tiny) for _ in range(3)))
                rows.append(b",".join(shortest(tiny) for _ in range(3)) + b",,outside")
            else:
                lines.append(b",".join(shortest(v) for v in near))
                rows.append(b",".join(shortest(v) for v in near) + b"," +
                            shortest(exact_degree(*near)) + b",ok")
        out, err, status = run(b"\n".join(lines) + b"\n", "--csv", "--exact", "--full-precision")
        self.assertEqual((err, status), (b"", 0))
        self.assertGreater(len(out), 4 * 65536)
        self.assertEqual(out.split(b"\n"), [CSV_HEADER[:-1]] + rows + [b""])


def exact_degree(s: float, d: float, b: float) -> float:
    """Total_Mui at the values themselves, from the model written once more above."""
    rule_1 = fire(degree("speed_20", s), degree("distance_700", d), degree("brake_4", b))
    rule_2 = fire(degree("speed_28", s), degree("distance_500", d), degree("brake_5", b))
    return rule_1 if rule_2 < rule_1 else rule_2


class FullPrecision(unittest.TestCase):
    def test_every_grid_point_of_the_table_reads_back_bit_for_bit(self):
        out, err, status = run(b"", "--table", "--full-precision")
        self.assertEqual((err, status), (b"", 0))
        rows = out.split(b"\n")
        self.assertEqual(rows[0], b"speed,distance,brake,rule_1,rule_2,total_mui")
        self.assertEqual(len(rows), 451451 + 2)
        number = 1
        for s in range(41):
            for d in range(1001):
                for b in range(11):
                    rule_1 = fire(degree("speed_20", s), degree("distance_700", d),
                                  degree("brake_4", b))
                    rule_2 = fire(degree("speed_28", s), degree("distance_500", d),
                                  degree("brake_5", b))
                    total = rule_1 if rule_2 < rule_1 else rule_2
                    wanted = b"%d,%d,%d,%s,%s,%s" % (s, d, b, shortest(rule_1), shortest(rule_2),
                                                      shortest(total))
                    if rows[number] != wanted:
                        self.fail(f"row {number}: {rows[number]!r}, expected {wanted!r}")
                    number += 1
        self.assertIn(b"24,600,4,0.5,0.25,0.5", rows)
        self.assertIn(b"27,699,4,0.125,0.0025000000000000022,0.125", rows)

    def test_real_points_through_csv_exact_read_back_bit_for_bit(self):
        random = __import__("random").Random(27)
        points = [(random.uniform(10, 38), random.uniform(250, 950), random.uniform(1, 8))
                  for _ in range(100000)]
        data = b"".join(b"%s,%s,%s\n" % tuple(shortest(v) for v in p) for p in points)
        out, err, status = run(data, "--csv", "--exact", "--full-precision")
        self.assertEqual((err, status), (b"", 0))
        rows = out.split(b"\n")[1:-1]
        self.assertEqual(len(rows), len(points))
        for number, (row, point) in enumerate(zip(rows, points)):
            fields = row.split(b",")
            wanted = exact_degree(*point)
            self.assertEqual(tuple(float(f) for f in fields[:3]), point, number)
            # The very bits: a degree read back is the model's double, not one near it.
            if float(fields[3]) != wanted or fields[3] != shortest(wanted):
                self.fail(f"line {number + 1}: {row!r}, expected the degree {wanted!r}")

    def test_the_crisp_surface_in_full(self):
        six, _, _ = run(b"", "--table", "--crisp")
        full, err, status = run(b"", "--table", "--crisp", "--full-precision")
        self.assertEqual((err, status), (b"", 0))
        self.assertIn(b"\n22,650,4.127450980392157\n", full)
        self.assertEqual(len(six.split(b"\n")), len(full.split(b"\n")))
        for short_row, long_row in zip(six.split(b"\n")[1:], full.split(b"\n")[1:]):
            short_fields, long_fields = short_row.split(b","), long_row.split(b",")
            self.assertEqual(short_fields[:2], long_fields[:2])
            if len(long_fields) == 3 and long_fields[2]:
                self.assertEqual(short_fields[2], b"%g" % float(long_fields[2]))

    def test_goes_only_with_csv_or_table(self):
        for args in (("--full-precision",), ("--full-precision", "--explain"),
                     ("--crisp", "--full-precision"), ("--exact", "--full-precision")):
            with self.subTest(args=args):
                self.assertEqual(run(b"24 600 4\n", *args), (
                    b"", b"fuzzy_brake: --full-precision goes only with --csv or --table\n" +
                    USAGE_HINT, 2))


class TableWrites(unittest.TestCase):
    @native_only
    def test_each_block_reaches_the_kernel_in_one_write(self):
        strace = shutil.which("strace")
        self.assertIsNotNone(strace, "strace is needed (scripts/install-prerequisites)")
        with tempfile.TemporaryDirectory() as folder, open(os.devnull, "wb") as null:
            log = os.path.join(folder, "writes")
            done = subprocess.run([strace, "-qq", "-e", "trace=write", "-e", "signal=none", "-s",
                                   "0", "-o", log, BINARY, "--table"], stdin=subprocess.DEVNULL,
                                  stdout=null, stderr=subprocess.PIPE, timeout=time_left(),
                                  check=False, env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
            with open(log, encoding="ascii") as writes:
                # The sanitizers' runtime writes to descriptors of its own.
                calls = [line for line in writes if line.startswith("write(1,")]
        self.assertEqual((done.stderr, done.returncode), (b"", 0))
        sizes = []
        for call in calls:
            found = re.fullmatch(r"write\(1, .*, (\d+)\)\s*= (\d+)\n", call)
            self.assertIsNotNone(found, call)
            self.assertEqual(found.group(1), found.group(2), call)
            sizes.append(int(found.group(2)))
        self.assertEqual(sum(sizes), len(run(b"", "--table")[0]))
        # Each block as full as a row allows (six numbers of up to 13 characters each, with
        # their separators), but the last.
        for size in sizes[:-1]:
            self.assertGreaterEqual(size, 65536 - 6 * 14)
            self.assertLessEqual(size, 65536)


class EndlessInput(unittest.TestCase):
    def test_an_endless_token_is_named_at_once_and_memory_stays_flat(self):
        with open("/dev/zero", "rb") as zeros, subprocess.Popen(
                command(), stdin=zeros, stdout=subprocess.PIPE, stderr=subprocess.PIPE) as proc:
            try:
                message = (b'fuzzy_brake: speed: "' + b"\\x00" * 40 +
                           b'"... is too long to be a number\n')
                self.assertEqual(read_expected(proc.stderr, message), message)
                self.assertEqual(read_expected(proc.stdout, b"Input speed: "), b"Input speed: ")
                time.sleep(1)  # hundreds of MB more are read and dropped meanwhile
                self.assertIsNone(proc.poll())
                if MEASURES_MEMORY:
                    with open(f"/proc/{proc.pid}/status", encoding="ascii") as status:
                        fields = dict(line.split(":", 1) for line in status)
                    self.assertLess(int(fields["VmHWM"].split()[0]), 80 * 1024, fields["VmHWM"])
            finally:
                proc.kill()

    def test_a_lone_cr_ends_a_dropped_line(self):
        out, err, status = run(b"abc\r24\r600\r4\r")
        self.assertEqual(out, b"Input speed: \n" + answered(b"0.5") + CLOSING)
        self.assertEqual((err, status), (b'fuzzy_brake: speed: "abc" is not a number\n', 1))

    def test_a_cr_lf_ends_a_dropped_line_once(self):
        out, _, _ = run(b"abc 1\r\n24 600 4\r\n")
        self.assertEqual(out, b"Input speed: \n" + answered(b"0.5") + CLOSING)


EXAMPLES = os.path.join(TESTS, "..", "examples")


def example(name: str) -> str:
    return os.path.join(EXAMPLES, name)


class RuleFiles(unittest.TestCase):
    """--rules FILE through the real binary: every example read, and answered."""

    def test_each_example_reads_and_answers_a_line(self):
        lines = {"braking.fcl": b"22,650\n", "tipper.fcl": b"3,8\n", "climate.fcl": b"0,20\n",
                 "dosing.fcl": b"4,2\n"}
        for name in sorted(os.listdir(EXAMPLES)):
            out, err, status = run(b"", "--rules", example(name), "--check")
            self.assertEqual((err, status), (b"", 0), name)
            self.assertTrue(out.startswith(b"FUNCTION_BLOCK "), name)
            out, err, status = run(lines[name], "--rules", example(name), "--csv", "--crisp")
            self.assertEqual((err, status), (b"", 0), name)
            self.assertTrue(out.endswith(b",ok\n"), (name, out))

    def test_braking_as_a_file_answers_as_the_built_in(self):
        queries = b"24 600 4\n22 650 4.5\n24.9 600.7 4.5\n50 600 4\nx\n13 899 2.5\n"
        with_file = run(queries, "--rules", example("braking.fcl"))
        built_in = run(queries, "--exact")
        self.assertEqual(with_file, built_in)
        self.assertEqual(with_file[2], 1)  # the rejected x

    def test_every_method_of_braking_as_a_file_is_the_built_ins(self):
        queries = b"24,600\n22,650\n1,1\n20.6,314\n"
        with_file = run(queries, "--rules", example("braking.fcl"), "--csv", "--crisp=all",
                        "--full-precision")
        self.assertEqual(with_file, run(queries, "--csv", "--crisp=all", "--full-precision"))
        self.assertTrue(with_file[0].startswith(b"speed,distance,centroid,bisector,mom,som,lom,"
                                                b"status\n"), with_file)

    def test_a_broken_file_is_refused_before_any_input_is_read(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "broken.fcl")
            with open(path, "w", encoding="utf-8") as file:
                file.write("FUNCTION_BLOCK b\nVAR_INPUT\n  x : REAL;\nEND_VAR\n")
            out, err, status = run(b"1 2\n", "--rules", path)
        self.assertEqual(out, b"")
        self.assertEqual(err.decode(),
                         f"fuzzy_brake: {path}:3:3: the variable 'x' is declared but has no "
                         "FUZZIFY block\n"
                         f"fuzzy_brake: {path}:5:1: FUNCTION_BLOCK (line 1) has no "
                         "END_FUNCTION_BLOCK\n")
        self.assertEqual(status, 2)


def shard(tests: unittest.TestSuite, number: int, count: int) -> unittest.TestSuite:
    """The test classes whose place, in name order, is `number` modulo `count`: so that CTest
    can run the script as several entries at once, each within its own time limit, as an
    emulator needs, and no class is ever left out."""
    classes = sorted({type(test).__name__ for test in iterate(tests)})
    chosen = {name for place, name in enumerate(classes) if place % count == number}
    return unittest.TestSuite(test for test in iterate(tests) if type(test).__name__ in chosen)


def iterate(tests):
    for test in tests:
        if isinstance(test, unittest.TestSuite):
            yield from iterate(test)
        else:
            yield test


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    # --shard K/N: only the K-th of N shares of the test classes.
    if len(sys.argv) > 1 and sys.argv[1].startswith("--shard="):
        number, count = (int(part) for part in sys.argv.pop(1)[len("--shard="):].split("/"))
        suite = shard(unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__]),
                      number, count)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
    unittest.main(verbosity=2)
