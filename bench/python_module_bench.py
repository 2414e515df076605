"""The Python module's speed: 10^6 points from numpy arrays through the module, against the
same points through the C++ library in a plain loop (bench/library_loop.cpp), each in a
process of its own, both pinned to one core, taken in turn so that both see the same machine.

usage: python_module_bench.py BUILD_DIR   (FUZZY_BRAKE_BENCH_BRIEF=1: a few rounds, goals
not checked). Exit status 1 when a goal is missed in a full run."""

import os
import subprocess
import sys
import tempfile
import time

import numpy

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
sys.path.insert(0, os.path.join(BUILD, "python"))
import fuzzy_brake  # noqa: E402

BRIEF = os.environ.get("FUZZY_BRAKE_BENCH_BRIEF") == "1"
ROUNDS = 3 if BRIEF else 15
REPEATS = 5  # calls per round; the fastest counts
COUNT = 10 ** 6
GOAL = 1.3

# What the module is timed on, and the C++ loop's mode that does the same work.
CASES = {
    "exact degrees": ("exact", lambda s, d, b: fuzzy_brake.total_mui(s, d, b, exact=True)),
    "grid degrees": ("grid", lambda s, d, b: fuzzy_brake.total_mui(s, d, b)),
    "centroids": ("centroid", lambda s, d, b: fuzzy_brake.brake_level(s, d)),
    "grid degrees of Series": ("grid", lambda s, d, b: fuzzy_brake.total_mui(*series(s, d, b))),
    "crisp values of braking.fcl": ("rules", lambda s, d, b: BRAKING.crisp(s, d)),
}
BRAKING_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples",
                            "braking.fcl")
BRAKING = fuzzy_brake.RuleBase.from_file(BRAKING_FILE)


def series(*arrays):
    import pandas  # pylint: disable=import-outside-toplevel
    return [pandas.Series(array, copy=False) for array in arrays]


def python_fastest(arrays, call) -> float:
    fastest = float("inf")
    for _ in range(REPEATS):
        start = time.perf_counter_ns()
        result = call(*arrays)
        fastest = min(fastest, time.perf_counter_ns() - start)
    assert result.shape == (COUNT,)
    return fastest


def loop_fastest(path: str, mode: str) -> float:
    done = subprocess.run([os.path.join(BUILD, "bench", "fuzzy_brake_library_loop"), path, mode,
                           str(REPEATS), BRAKING_FILE], capture_output=True, text=True, check=True,
                          timeout=120)
    return float(done.stdout.split()[0])


def processor() -> str:
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
            return next(line.split(":", 1)[1].strip() for line in cpuinfo
                        if line.startswith("model name"))
    except (OSError, StopIteration):
        return "unknown processor"


def main() -> int:
    core = sorted(os.sched_getaffinity(0))[-1]
    os.sched_setaffinity(0, {core})  # the loop's process inherits it
    generator = numpy.random.default_rng(26)
    # Inside the ranges and across them, as logged rows would be.
    arrays = (generator.uniform(0, 40, COUNT), generator.uniform(0, 1000, COUNT),
              generator.uniform(0, 10, COUNT))
    fuzzy_brake.total_mui(24, 600, 4)  # the tables, outside the timing
    met = True
    with tempfile.NamedTemporaryFile(suffix=".f64") as points:
        points.write(numpy.concatenate(arrays).tobytes())
        points.flush()
        print(f"pinned to core {core}; {ROUNDS} rounds of {REPEATS} calls, the fastest of each side")
        print(f"{'ratio':46} {'measured':>8} {'goal':>6}")
        for name, (mode, call) in CASES.items():
            module, loop = [], []
            for _ in range(ROUNDS):
                loop.append(loop_fastest(points.name, mode))
                module.append(python_fastest(arrays, call))
            ratio = min(module) / min(loop)
            missed = ratio > GOAL and not BRIEF
            met = met and not missed
            print(f"{'10^6 ' + name + ' / C++ loop':46} {ratio:8.3f} "
                  f"{GOAL:6.2f}{'  MISSED' if missed else ''}"
                  f"   ({min(module) / 1e6:.2f} ms against {min(loop) / 1e6:.2f} ms)")
    load = os.getloadavg()[0]
    print(f"{processor()}, {os.cpu_count()} processors; load average {load:.2f} at the end "
          "(decide from quiet runs only)")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
