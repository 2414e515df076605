"""What the module's tests share: the built program that is their reference, run with a
time limit, and its rows read back as numbers."""

import os
import subprocess

import numpy
import pytest

PROGRAM = os.environ.get("FUZZY_BRAKE_PROGRAM", "")
SECONDS = 60


def run_program(*args: str, stdin: bytes = b"") -> bytes:
    """The program's standard output; it must succeed and say nothing on standard error."""
    done = subprocess.run([PROGRAM, *args], input=stdin, capture_output=True, timeout=SECONDS,
                          check=False)
    assert (done.returncode, done.stderr) == (0, b""), done.stderr
    return done.stdout


def csv_column(rows: bytes, column: int) -> numpy.ndarray:
    """One column of the program's CSV rows (its header passed over), empty fields as NaN."""
    lines = rows.decode().splitlines()[1:]
    return numpy.array([float(line.split(",")[column] or "nan") for line in lines])


@pytest.fixture(scope="session")
def program_table() -> dict:
    """The program's own --table, in full precision, as columns."""
    text = run_program("--table", "--full-precision").decode()
    header, _, body = text.partition("\n")
    assert header == "speed,distance,brake,rule_1,rule_2,total_mui"
    values = numpy.array(body.replace("\n", ",").rstrip(",").split(","), dtype=float)
    return dict(zip(header.split(","), values.reshape(-1, 6).T))


def random_points(count: int, seed: int) -> tuple:
    """Real points over a little more than the ranges, so that some lie outside."""
    generator = numpy.random.default_rng(seed)
    return (generator.uniform(-2, 42, count), generator.uniform(-20, 1020, count),
            generator.uniform(-0.5, 10.5, count))
