"""The module as a whole: its help, when it builds the grid's tables, that long calls let
other threads run, and the table as a DataFrame."""

import os
import pydoc
import subprocess
import sys
import threading

import numpy
import pytest

import fuzzy_brake
from conftest import SECONDS


def test_help_explains_each_function():
    text = pydoc.render_doc(fuzzy_brake, renderer=pydoc.plaintext)
    for words in ("numpy arrays", "broadcast", "NaN", "total_mui(speed, distance, brake, "
                  "exact=False, **options)", "rule_outputs(speed, distance, brake, exact=False, "
                  "**options)", "brake_level(speed, distance, method='centroid', **options)",
                  "table()", "speed_20 (12, 20, 28)", "GIL", "ufuncs", "out=", "where=",
                  "total_mui_exact", "brake_level_bisector"):
        assert words in text, words


def test_the_docstrings_examples_hold():
    import doctest
    finder = doctest.DocTestFinder()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    tests = [test for test in finder.find(fuzzy_brake, "fuzzy_brake",
                                          globs={"fuzzy_brake": fuzzy_brake}) if test.examples]
    assert len({test.name for test in tests}) >= 3
    for test in tests:
        runner.run(test)
    assert runner.summarize(verbose=False).failed == 0


def test_names_its_methods_and_version():
    assert fuzzy_brake.methods == ("centroid", "bisector", "mom", "som", "lom")
    assert fuzzy_brake.__version__.count(".") == 2


def peak_memory_after(statements: str) -> int:
    """The peak resident memory, in kB, of a fresh interpreter that runs the statements."""
    script = ("import fuzzy_brake\n" + statements + "\n"
              "print(next(line.split()[1] for line in open('/proc/self/status')"
              " if line.startswith('VmHWM')))\n")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=SECONDS, check=True, env=os.environ)
    return int(done.stdout)


@pytest.mark.skipif(not os.path.exists("/proc/self/status"), reason="needs Linux's /proc")
def test_the_tables_are_built_at_the_first_call_that_needs_them():
    tables_kb = 451451 * 15 * 8 // 1024  # two rule tables of 7 doubles a point, and the totals
    imported = peak_memory_after("import numpy")  # which the first call imports
    exact = peak_memory_after("fuzzy_brake.total_mui(24, 600, 4, exact=True)\n"
                              "fuzzy_brake.brake_level(22, 650)")
    grid = peak_memory_after("fuzzy_brake.total_mui(24, 600, 4)")
    twice = peak_memory_after("fuzzy_brake.total_mui(24, 600, 4)\n"
                              "fuzzy_brake.rule_outputs(24, 600, 4)")
    assert exact < imported + tables_kb / 4, (imported, exact)
    assert grid > imported + tables_kb * 0.95, (imported, grid)
    assert twice < grid + tables_kb / 4, (grid, twice)


LONG_CALLS = {
    "exact degrees": lambda speed: fuzzy_brake.total_mui(speed, 600, 4, exact=True),
    "grid degrees": lambda speed: fuzzy_brake.total_mui(speed, 600, 4),
    "exact rule outputs": lambda speed: fuzzy_brake.rule_outputs(speed, 600, 4, exact=True),
    "grid rule outputs": lambda speed: fuzzy_brake.rule_outputs(speed, 600, 4),
    "brake levels": lambda speed: fuzzy_brake.brake_level(speed, 650, "bisector"),
}


@pytest.mark.parametrize("call", LONG_CALLS.values(), ids=LONG_CALLS.keys())
def test_a_long_call_lets_other_threads_run(call):
    speed = numpy.random.default_rng(5).uniform(0, 40, 3_000_000)
    fuzzy_brake.total_mui(24, 600, 4)  # the tables, before the counting starts
    started = threading.Event()
    results = []

    def work():
        started.set()
        results.append(call(speed))

    previous = sys.getswitchinterval()
    sys.setswitchinterval(1e-4)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        started.wait(SECONDS)
        turns = 0
        while worker.is_alive():
            turns += 1
        worker.join(SECONDS)
    finally:
        sys.setswitchinterval(previous)
    assert len(results) == 1
    # Held for the whole call, the GIL would let this thread run a few turns at most.
    assert turns > 10_000, turns


def test_the_table_is_a_dataframe():
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame(fuzzy_brake.table())
    assert list(frame.columns) == ["speed", "distance", "brake", "rule_1", "rule_2", "total_mui"]
    assert len(frame) == 451451
    row = frame[(frame.speed == 24) & (frame.distance == 600) & (frame.brake == 4)]
    assert row[["rule_1", "rule_2", "total_mui"]].values.tolist() == [[0.5, 0.25, 0.5]]
    assert frame.index[-1] == 451450 and frame.iloc[-1][["speed", "distance", "brake"]].tolist() \
        == [40, 1000, 10]
