"""The built fuzzy_brake binary in a real pseudo-terminal: what the screen shows."""

import os
import pty
import select
import shlex
import sys
import time
import unittest

BINARY = ""
TIMEOUT = 10.0  # seconds to wait for the program to show something
# The whole script stops waiting well before CTest's limit, so that every failure is reported.
DEADLINE = time.monotonic() + float(os.environ.get("FUZZY_BRAKE_SCRIPT_SECONDS", "90"))
# A cross-built program runs under its emulator (qemu-user).
EMULATOR = shlex.split(os.environ.get("FUZZY_BRAKE_EMULATOR", ""))


def time_left() -> float:
    """Seconds the next wait may take: TIMEOUT, or less once the script's own limit nears."""
    left = min(TIMEOUT, DEADLINE - time.monotonic())
    if left <= 0:
        raise AssertionError("the script's own time limit ran out; skipping the wait")
    return left


class TerminalSession:
    """The program on a pseudo-terminal; `screen` is everything the terminal has shown."""

    def __init__(self, *args: str):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            argv = [*EMULATOR, BINARY, *args]
            os.execvp(argv[0], argv)
        self.screen = b""

    def wait_for(self, text: bytes):
        deadline = time.monotonic() + time_left()
        while not self.screen.endswith(text):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"screen never ended with {text!r}: {self.screen!r}")
            ready, _, _ = select.select([self.fd], [], [], remaining)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:  # the program has gone and the terminal closed
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"terminal closed; screen: {self.screen!r}")
                self.screen += chunk

    def type(self, keys: bytes):
        os.write(self.fd, keys)

    def finish(self) -> int:
        """Types end-of-input (Ctrl-D) at the prompt and returns the exit status."""
        self.type(b"\x04")
        return self.wait_for_exit()

    def wait_for_exit(self) -> int:
        """Reads the screen until the program has gone and returns its exit status."""
        deadline = time.monotonic() + time_left()
        while True:
            remaining = deadline - time.monotonic()
            ready, _, _ = select.select([self.fd], [], [], max(remaining, 0))
            if not ready:
                os.kill(self.pid, 9)
                raise AssertionError(f"the program did not end; screen: {self.screen!r}")
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:  # the program has gone and the terminal closed
                break
            if not chunk:
                break
            self.screen += chunk
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() > deadline:
                os.kill(self.pid, 9)
                raise AssertionError("the program did not exit")
            time.sleep(0.01)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


def shown_lines(screen: bytes) -> list:
    """The screen as lines; the terminal ends every line with CR LF."""
    return screen.decode().split("\r\n")


class Terminal(unittest.TestCase):
    def answer(self, session, speed, distance, brake):
        session.wait_for(b"Input speed: ")
        session.type(speed + b"\n")
        session.wait_for(b"Input distance: ")
        session.type(distance + b"\n")
        session.wait_for(b"Input brake: ")
        session.type(brake + b"\n")

    def test_a_matching_cycle(self):
        session = TerminalSession()
        self.answer(session, b"24", b"600", b"4")
        session.wait_for(b"\r\n\r\nInput speed: ")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 24", "Input distance: 600", "Input brake: 4", "Total_Mui = 0.5", "",
            "Input speed: ", ""])

    def test_a_cycle_without_a_match(self):
        session = TerminalSession()
        self.answer(session, b"41", b"700", b"4")
        session.wait_for(b"4\r\n\r\nInput speed: ")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 41", "Input distance: 700", "Input brake: 4", "", "Input speed: ", ""])

    def test_three_values_on_one_line(self):
        session = TerminalSession()
        session.wait_for(b"Input speed: ")
        session.type(b"24 600 4\n")
        session.wait_for(b"\r\n\r\nInput speed: ")
        session.type(b"20 700 4\n")
        session.wait_for(b"= 1\r\n\r\nInput speed: ")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 24 600 4", "Input distance: Input brake: Total_Mui = 0.5", "",
            "Input speed: 20 700 4", "Input distance: Input brake: Total_Mui = 1", "",
            "Input speed: ", ""])

    def test_a_rejected_value_is_named_on_the_screen(self):
        session = TerminalSession()
        session.wait_for(b"Input speed: ")
        session.type(b"fast\n")
        session.wait_for(b"\r\n\r\nInput speed: ")
        self.assertEqual(session.finish(), 1)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: fast", 'fuzzy_brake: speed: "fast" is not a number', "", "Input speed: ", ""])


    def test_an_explained_session(self):
        session = TerminalSession("--explain")
        self.answer(session, b"24.9", b"600.7", b"4.5")
        session.wait_for(b"\r\n\r\nInput speed: ")
        self.answer(session, b"41", b"700", b"4")
        session.wait_for(b"4\r\nno grid point: speed 41 is outside 0 to 40\r\n\r\nInput speed: ")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 24.9", "Input distance: 600.7", "Input brake: 4.5", "Total_Mui = 0.5",
            "  at the grid point speed 24, distance 600, brake 4",
            "  rule 1: min(speed_20 0.5, distance_700 0.5) * brake_4 1 = 0.5",
            "  rule 2: min(speed_28 0.5, distance_500 0.5) * brake_5 0.5 = 0.25",
            "  total: max(rule 1 0.5, rule 2 0.25) = 0.5", "",
            "Input speed: 41", "Input distance: 700", "Input brake: 4",
            "no grid point: speed 41 is outside 0 to 40", "", "Input speed: ", ""])

    def test_an_explained_session_with_three_values_on_one_line(self):
        session = TerminalSession("--explain")
        session.wait_for(b"Input speed: ")
        session.type(b"20 699 3\n")
        session.wait_for(b"\r\n\r\nInput speed: ")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 20 699 3", "Input distance: Input brake: Total_Mui = 0.4975",
            "  at the grid point speed 20, distance 699, brake 3",
            "  rule 1: min(speed_20 1, distance_700 0.995) * brake_4 0.5 = 0.4975",
            "  rule 2: min(speed_28 0, distance_500 0.005) * brake_5 0 = 0",
            "  total: max(rule 1 0.4975, rule 2 0) = 0.4975", "",
            "Input speed: ", ""])

    def test_an_exact_session(self):
        session = TerminalSession("--exact")
        self.answer(session, b"22", b"650", b"4.5")
        session.wait_for(b"\r\n\r\nInput speed: ")
        self.answer(session, b"-0.5", b"700", b"4")
        session.wait_for(b"4\r\n\r\nInput speed: ")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 22", "Input distance: 650", "Input brake: 4.5", "Total_Mui = 0.5625", "",
            "Input speed: -0.5", "Input distance: 700", "Input brake: 4", "", "Input speed: ", ""])

    def test_an_exact_session_explained(self):
        session = TerminalSession("--exact", "--explain")
        session.wait_for(b"Input speed: ")
        session.type(b"24.9 600.7 4.5\n")
        session.wait_for(b"\r\n\r\nInput speed: ")
        session.type(b"40.5 700 4\n")
        session.wait_for(b"\r\n\r\nInput speed: ")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 24.9 600.7 4.5", "Input distance: Input brake: Total_Mui = 0.372375",
            "  at speed 24.9, distance 600.7, brake 4.5",
            "  rule 1: min(speed_20 0.3875, distance_700 0.5035) * brake_4 0.75 = 0.290625",
            "  rule 2: min(speed_28 0.6125, distance_500 0.4965) * brake_5 0.75 = 0.372375",
            "  total: max(rule 1 0.290625, rule 2 0.372375) = 0.372375", "",
            "Input speed: 40.5 700 4",
            "Input distance: Input brake: no result: speed 40.5 is outside 0 to 40", "",
            "Input speed: ", ""])

    def test_csv_lines_typed_at_a_terminal(self):
        # Each row is on the screen as soon as its line has been typed.
        session = TerminalSession("--csv")
        session.wait_for(b"speed,distance,brake,total_mui,status\r\n")
        session.type(b"24,600,4\n")
        session.wait_for(b"24,600,4\r\n24,600,4,0.5,ok\r\n")
        session.type(b"22 650 4.5\n")
        session.wait_for(b"22,650,4.5,0.75,ok\r\n")
        session.type(b"fast,1,1\n")
        session.wait_for(b"is not a number\r\n")
        self.assertEqual(session.finish(), 1)
        self.assertEqual(shown_lines(session.screen), [
            "speed,distance,brake,total_mui,status", "24,600,4", "24,600,4,0.5,ok",
            "22 650 4.5", "22,650,4.5,0.75,ok", "fast,1,1", ",,,,rejected",
            'fuzzy_brake: line 3: speed: "fast" is not a number', ""])

    def test_a_crisp_session(self):
        session = TerminalSession("--crisp")
        session.wait_for(b"Input speed: ")
        session.type(b"22\n")
        session.wait_for(b"Input distance: ")
        session.type(b"650\n")
        session.wait_for(b"\r\n\r\nInput speed: ")
        session.type(b"5 650\n")
        session.wait_for(b"650\r\nInput distance: \r\nInput speed: ")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 22", "Input distance: 650", "Brake = 4.12745", "",
            "Input speed: 5 650", "Input distance: ", "Input speed: ", ""])

    def test_a_rule_files_crisp_session(self):
        tipper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                              "tipper.fcl")
        session = TerminalSession("--rules", tipper, "--crisp")
        session.wait_for(b"Input service: ")
        session.type(b"3\n")
        session.wait_for(b"Input food: ")
        session.type(b"8\n")
        session.wait_for(b"\r\n\r\nInput service: ")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(shown_lines(session.screen), [
            "Input service: 3", "Input food: 8", "tip = 16.6129", "", "Input service: ", ""])

    def test_every_method_side_by_side_and_a_learners_hint(self):
        session = TerminalSession("--crisp=all")
        session.wait_for(b"Input speed: ")
        session.type(b"24\n")
        session.wait_for(b"Input distance: ")
        session.type(b"600\n")
        session.wait_for(b"\r\n\r\nInput speed: ")
        session.type(b"24,600\n")
        session.wait_for(b"--csv\r\n\r\nInput speed: ")
        self.assertEqual(session.finish(), 1)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 24", "Input distance: 600", "Brake (centroid) = 4.5",
            "Brake (bisector) = 4.5", "Brake (mom) = 4.5", "Brake (som) = 4", "Brake (lom) = 5", "",
            "Input speed: 24,600",
            'fuzzy_brake: speed: "24,600" is not a number; commas separate values only with --csv',
            "", "Input speed: ", ""])

    def test_a_crisp_session_explained_shows_the_set(self):
        session = TerminalSession("--crisp=som", "--explain")
        session.wait_for(b"Input speed: ")
        session.type(b"24 600\n")
        session.wait_for(b"^ som 4\r\n\r\nInput speed: ")
        session.type(b"5 650\n")
        session.wait_for(b"(20 to 36)\r\n\r\nInput speed: ")
        self.assertEqual(session.finish(), 0)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 24 600", "Input distance: Brake = 4",
            "  at speed 24, distance 600",
            "  rule 1: min(speed_20 0.5, distance_700 0.5) = 0.5",
            "  rule 2: min(speed_28 0.5, distance_500 0.5) = 0.5",
            "  B(x) = max(0.5 * brake_4(x), 0.5 * brake_5(x))",
            "  corners of B: (2, 0) (4, 0.5) (4.5, 0.375) (5, 0.5) (7, 0)",
            "  som: B is largest, 0.5, first at 4",
            "  0.5 |                    #    #",
            "      |                   ###  ###",
            "      |                 ############",
            "      |                ##############",
            "      |               ################",
            "      |              ##################",
            "      |            ######################",
            "      |           ########################",
            "    0 +---------------------------------------------------",
            "       0    1    2    3    4    5    6    7    8    9    10",
            "                           ^ som 4", "",
            "Input speed: 5 650",
            "Input distance: no crisp value: no rule fires, as speed 5 is not inside speed_20 "
            "(12 to 28) or speed_28 (20 to 36)", "",
            "Input speed: ", ""])

    def test_crisp_csv_lines_typed_at_a_terminal(self):
        session = TerminalSession("--csv", "--crisp")
        session.wait_for(b"speed,distance,brake,status\r\n")
        session.type(b"22,650\n")
        session.wait_for(b"22,650\r\n22,650,4.12745,ok\r\n")
        session.type(b"22,650,4\n")
        session.wait_for(b"a query is speed, distance\r\n")
        self.assertEqual(session.finish(), 1)
        self.assertEqual(shown_lines(session.screen), [
            "speed,distance,brake,status", "22,650", "22,650,4.12745,ok", "22,650,4",
            ",,,rejected", "fuzzy_brake: line 2: more than 2 fields; a query is speed, distance",
            ""])

    def test_the_table_at_a_terminal(self):
        session = TerminalSession("--table")
        self.assertEqual(session.wait_for_exit(), 0)
        lines = shown_lines(session.screen)
        self.assertEqual(lines[:3], ["speed,distance,brake,rule_1,rule_2,total_mui", "0,0,0,0,0,0",
                                     "0,0,1,0,0,0"])
        self.assertEqual(lines[-2:], ["40,1000,10,0,0,0", ""])
        self.assertEqual(len(lines), 451453)

    def test_end_of_input_in_the_middle_of_a_query(self):
        session = TerminalSession()
        session.wait_for(b"Input speed: ")
        session.type(b"24\n")
        session.wait_for(b"Input distance: ")
        self.assertEqual(session.finish(), 1)
        self.assertEqual(shown_lines(session.screen), [
            "Input speed: 24", "Input distance: ",
            "fuzzy_brake: input ended before the query was complete", ""])

    def test_an_unexpected_argument_ends_the_program_at_once(self):
        # Nothing is typed: a program that prompted would wait here.
        session = TerminalSession("queries.txt")
        self.assertEqual(session.wait_for_exit(), 2)
        self.assertEqual(shown_lines(session.screen), [
            "fuzzy_brake: unexpected argument 'queries.txt'",
            "fuzzy_brake: Try 'fuzzy_brake --help' for more information.", ""])


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
