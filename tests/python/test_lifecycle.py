"""The module through an interpreter's life: daemon threads still calling it while Python
exits, a fork at any moment of a thread's first call, a call from a finalizer late in the
exit. Each runs in a child interpreter with a time limit; none may abort or hang."""

import os
import subprocess
import sys

import pytest

from conftest import SECONDS


def run_child(script: str, timeout: float = SECONDS) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=timeout, check=False, env=os.environ)


DAEMONS = {
    "exact degrees": "fb.total_mui(a, a, a, exact=True)",
    "grid degrees": "fb.total_mui(a, a, a)",
    "grid rule outputs": "fb.rule_outputs(a, a, a)",
    "brake levels": "fb.brake_level(a, a)",
    "the table": "fb.table()",
    "a ufunc called alone": "fb.ufuncs.rule_outputs(a, a, a)",
    "a Series": "fb.brake_level(series, 650.0)",
    "a rule base": "rules.crisp(a, a)",
    "two threads on 50 million grid points":
        "fb.total_mui(big, big, big)",
}


@pytest.mark.parametrize("call", DAEMONS.values(), ids=DAEMONS.keys())
def test_daemon_threads_in_a_call_let_the_interpreter_exit(call):
    script = (
        "import threading, time, numpy as np, fuzzy_brake as fb\n"
        "a = np.zeros(1000)\n"
        "big = np.broadcast_to(np.array(24.0), (50_000_000,))\n"
        "series = __import__('pandas').Series(np.linspace(0, 40, 1000))\n"
        "rules = fb.RuleBase.builtin()\n"
        "def loop():\n"
        f"    while True: {call}\n"
        "for _ in range(2): threading.Thread(target=loop, daemon=True).start()\n"
        "time.sleep(0.3)\n"
        "print('exiting')\n")
    for _ in range(3):
        done = run_child(script)
        assert (done.returncode, done.stdout, done.stderr) == (0, "exiting\n", "")


@pytest.mark.skipif(not hasattr(os, "fork"), reason="needs fork")
def test_a_child_forked_during_a_first_call_answers():
    # The parent forks from 0 to 50 ms into another thread's first grid call, which builds
    # the tables; every child must answer within a second, from tables of its own or copied.
    script = (
        "import os, sys, threading, time, warnings, fuzzy_brake as fb\n"
        "warnings.simplefilter('ignore', DeprecationWarning)  # fork with threads\n"
        "delay = float(sys.argv[1])\n"
        "threading.Thread(target=lambda: fb.total_mui(24, 600, 4)).start()\n"
        "time.sleep(delay)\n"
        "child = os.fork()\n"
        "if child == 0:\n"
        "    os.write(1, repr(fb.total_mui(24, 600, 4)).encode())\n"
        "    os._exit(0)\n"
        "deadline = time.monotonic() + 1\n"
        "while time.monotonic() < deadline:\n"
        "    pid, status = os.waitpid(child, os.WNOHANG)\n"
        "    if pid:\n"
        "        sys.exit(os.waitstatus_to_exitcode(status))\n"
        "    time.sleep(0.005)\n"
        "os.kill(child, 9)\n"
        "print('the child hung', file=sys.stderr)\n"
        "sys.exit(3)\n")
    for step in range(11):
        delay = step * 0.005
        done = subprocess.run([sys.executable, "-c", script, str(delay)], capture_output=True,
                              text=True, timeout=SECONDS, check=False, env=os.environ)
        assert (done.returncode, done.stdout, done.stderr) == (0, "0.5", ""), delay


def test_a_call_late_in_the_exit_answers():
    # A finalizer run as the interpreter tears its modules down, the module's first call:
    # it must not import anything then (there is no import system left), nor crash.
    script = (
        "import fuzzy_brake as fb\n"
        "class Late:\n"
        "    def __del__(self):\n"
        "        try:\n"
        "            print('answer', fb.total_mui(24, 600, 4), fb.brake_level(22, 650))\n"
        "        except Exception as error:\n"
        "            print('raised', type(error).__name__)\n"
        "keep = Late()\n"
        "keep.cycle = keep\n")
    done = run_child(script)
    assert (done.returncode, done.stdout, done.stderr) == (0, "answer 0.5 4.127450980392157\n", "")
