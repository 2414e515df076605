"""The module gives the program's own answers, to the bit: its --table at every grid point,
--csv --exact and --csv --crisp at real points."""

import numpy
import pytest

import fuzzy_brake
from conftest import csv_column, random_points, run_program


def same_bits(got: numpy.ndarray, wanted: numpy.ndarray) -> None:
    """Equal doubles, NaN where NaN is wanted."""
    assert got.dtype == numpy.float64
    assert got.shape == wanted.shape
    numpy.testing.assert_array_equal(numpy.isnan(got), numpy.isnan(wanted))
    differ = ~numpy.isnan(wanted) & (got != wanted)
    assert not differ.any(), (numpy.flatnonzero(differ)[:5], got[differ][:5], wanted[differ][:5])


def test_table_is_the_programs_table(program_table):
    table = fuzzy_brake.table()
    assert list(table) == ["speed", "distance", "brake", "rule_1", "rule_2", "total_mui"]
    for name in ("speed", "distance", "brake"):
        assert table[name].dtype == numpy.int64
        numpy.testing.assert_array_equal(table[name], program_table[name].astype(numpy.int64))
    for name in ("rule_1", "rule_2", "total_mui"):
        same_bits(table[name], program_table[name])


def test_every_grid_point_answers_as_the_session(program_table):
    speed, distance, brake = (program_table[name] for name in ("speed", "distance", "brake"))
    # Any value within a step truncates to the same point.
    same_bits(fuzzy_brake.total_mui(speed + 0.75, distance + 0.5, brake + 0.25),
              program_table["total_mui"])
    same_bits(fuzzy_brake.total_mui(speed, distance, brake, exact=True), program_table["total_mui"])
    rule_1, rule_2 = fuzzy_brake.rule_outputs(speed, distance, brake)
    same_bits(rule_1, program_table["rule_1"])
    same_bits(rule_2, program_table["rule_2"])


def test_off_the_grid_is_nan():
    on = fuzzy_brake.total_mui([24, 24, 24, 24, -0.99], [600, 600, 600, 1000.99, 600],
                               [4, 10.99, 4, 4, 4])
    assert not numpy.isnan(on).any()
    off = fuzzy_brake.total_mui([41, -1, 24, 24, 24, 1e300], [600, 600, 1001, 600, 600, 600],
                                [4, 4, 4, 11, -1, 4])
    assert numpy.isnan(off).all()


def points_as_csv(*columns: numpy.ndarray) -> bytes:
    return "".join(",".join(repr(float(v)) for v in row) + "\n" for row in zip(*columns)).encode()


def test_exact_degrees_are_the_programs():
    speed, distance, brake = random_points(20000, seed=1)
    rows = run_program("--csv", "--exact", "--full-precision",
                       stdin=points_as_csv(speed, distance, brake))
    same_bits(fuzzy_brake.total_mui(speed, distance, brake, exact=True), csv_column(rows, 3))


@pytest.mark.parametrize("method", fuzzy_brake.methods)
def test_brake_levels_are_the_programs(method):
    speed, distance, _ = random_points(5000, seed=2)
    rows = run_program("--csv", f"--crisp={method}", "--full-precision",
                       stdin=points_as_csv(speed, distance))
    same_bits(fuzzy_brake.brake_level(speed, distance, method), csv_column(rows, 2))


def test_exact_rule_outputs_combine_to_the_exact_degree():
    speed, distance, brake = random_points(20000, seed=3)
    rule_1, rule_2 = fuzzy_brake.rule_outputs(speed, distance, brake, exact=True)
    same_bits(numpy.fmax(rule_1, rule_2), fuzzy_brake.total_mui(speed, distance, brake, exact=True))
    assert (numpy.isnan(rule_1) == numpy.isnan(rule_2)).all()
    assert numpy.isnan(rule_1).any() and not numpy.isnan(rule_1).all()
