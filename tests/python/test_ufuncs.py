"""The functions as numpy ufuncs: pandas' Series and nullable columns, masked arrays, out=,
where=, dtype=, 0-d and empty arrays, and the ufuncs themselves in fuzzy_brake.ufuncs."""

import os
import subprocess
import sys
import warnings

import numpy
import pytest

import fuzzy_brake
from conftest import SECONDS

pandas = pytest.importorskip("pandas")

SPEEDS = [24.0, 20.0, 50.0, 22.5]  # on the grid, at a foot, outside, between points

FUNCTIONS = {
    "grid": lambda s, **o: fuzzy_brake.total_mui(s, 600, 4, **o),
    "exact": lambda s, **o: fuzzy_brake.total_mui(s, 650.5, 4.5, exact=True, **o),
    "rule 2": lambda s, **o: fuzzy_brake.rule_outputs(s, 600, 4, **o)[1],
    "bisector": lambda s, **o: fuzzy_brake.brake_level(s, 650, "bisector", **o),
}


def plain(function, speeds):
    """The oracle: the same values one by one, as Python floats."""
    return numpy.array([function(float(s)) for s in speeds])


@pytest.mark.parametrize("function", FUNCTIONS.values(), ids=FUNCTIONS.keys())
def test_a_series_gives_a_series_with_its_index(function):
    speed = pandas.Series(SPEEDS, index=["a", "b", "c", "d"], name="speed")
    got = function(speed)
    assert isinstance(got, pandas.Series)
    assert list(got.index) == ["a", "b", "c", "d"]
    numpy.testing.assert_array_equal(got.to_numpy(), plain(function, SPEEDS))


@pytest.mark.parametrize("dtype", ["Float64", "Int64"])
@pytest.mark.parametrize("function", FUNCTIONS.values(), ids=FUNCTIONS.keys())
def test_a_nullable_column_gives_a_missing_result_where_a_value_is_missing(function, dtype):
    values = [24, None, 20, 50]
    speed = pandas.Series(values, dtype=dtype)
    got = function(speed)
    assert str(got.dtype) == "Float64"
    assert got.isna().tolist() == [False, True, False, False]  # NA where the value is missing
    kept = [0, 2, 3]  # and NaN where there is no answer, as for floats
    numpy.testing.assert_array_equal(got[kept].to_numpy(dtype=float),
                                     plain(function, [values[i] for i in kept]))
    full = function(pandas.Series([24, 20], dtype=dtype))  # none missing
    numpy.testing.assert_array_equal(full.to_numpy(dtype=float), plain(function, [24, 20]))


@pytest.mark.parametrize("convert", [False, True], ids=["floats", "convert_dtypes"])
def test_columns_of_a_frame_beside_a_number_give_a_series(convert):
    frame = pandas.DataFrame({"speed": [24, 20, None], "distance": [600, 650, 700]},
                             index=[10, 11, 12])
    frame = frame.convert_dtypes() if convert else frame
    for got in (fuzzy_brake.total_mui(frame["speed"], frame["distance"], 4),
                fuzzy_brake.total_mui(frame.speed, 650, numpy.array(4.0))):
        assert isinstance(got, pandas.Series) and list(got.index) == [10, 11, 12]
        assert got.isna().tolist() == [False, False, True]
        assert got[10] == 0.5
    level = fuzzy_brake.brake_level(frame.speed, frame.distance)
    assert level[11] == fuzzy_brake.brake_level(20, 650)


def test_a_masked_array_keeps_its_mask():
    speed = numpy.ma.masked_array(SPEEDS, mask=[False, True, False, False])
    for got in (fuzzy_brake.total_mui(speed, 600, 4), fuzzy_brake.brake_level(speed, 650),
                *fuzzy_brake.rule_outputs(speed, 600, 4, exact=True)):
        assert isinstance(got, numpy.ma.MaskedArray)
        assert got.mask.tolist() == [False, True, False, False]
    both = fuzzy_brake.total_mui(speed, numpy.ma.masked_array([600] * 4, mask=[1, 0, 0, 0]), 4)
    assert both.mask.tolist() == [True, True, False, False]


@pytest.mark.parametrize("function", [FUNCTIONS[name] for name in ("grid", "exact", "bisector")])
def test_out_is_written_and_returned(function):
    out = numpy.full(len(SPEEDS), -1.0)
    got = function(numpy.array(SPEEDS), out=out)
    assert got is out
    numpy.testing.assert_array_equal(out, plain(function, SPEEDS))


def test_out_of_float32_takes_the_answers_cast():
    out = numpy.zeros(len(SPEEDS), dtype=numpy.float32)
    fuzzy_brake.brake_level(SPEEDS, 650, out=out)
    wanted = numpy.array([fuzzy_brake.brake_level(s, 650) for s in SPEEDS])
    numpy.testing.assert_array_equal(out, wanted.astype(numpy.float32))


def test_rule_outputs_writes_a_pair_of_outs():
    rule_1, rule_2 = numpy.empty(2), numpy.empty(2)
    got = fuzzy_brake.rule_outputs([24, 20], 600, 4, out=(rule_1, rule_2))
    assert got[0] is rule_1 and got[1] is rule_2
    assert rule_1.tolist() == [0.5, 0.5] and rule_2.tolist() == [0.25, 0.0]


def test_where_leaves_the_other_elements_as_they_were():
    out = numpy.full(4, -1.0)
    fuzzy_brake.total_mui(SPEEDS, 600, 4, where=[True, False, True, False], out=out)
    assert out[1] == -1.0 and out[3] == -1.0
    assert out[0] == 0.5 and numpy.isnan(out[2])


def test_dtype_takes_float64_the_one_loop():
    numpy.testing.assert_array_equal(fuzzy_brake.total_mui(SPEEDS, 600, 4, dtype=numpy.float64),
                                     fuzzy_brake.total_mui(SPEEDS, 600, 4))
    with pytest.raises(TypeError, match="No loop matching"):
        fuzzy_brake.total_mui(SPEEDS, 600, 4, dtype=numpy.float32)
    with pytest.raises(TypeError):
        fuzzy_brake.total_mui(SPEEDS, 600, 4, frobnicate=True)


def test_float32_and_integer_inputs_give_float64():
    for speed in (numpy.float32(SPEEDS), numpy.int16([24, 20]), numpy.uint64([24])):
        got = fuzzy_brake.total_mui(speed, 600, 4)
        assert got.dtype == numpy.float64


@pytest.mark.parametrize("function", FUNCTIONS.values(), ids=FUNCTIONS.keys())
def test_a_0_d_array_gives_a_float_and_an_empty_array_an_empty_array(function):
    got = function(numpy.array(24.0))
    assert type(got) is float and got == function(24.0)
    empty = function(numpy.zeros((0, 3)))
    assert isinstance(empty, numpy.ndarray) and empty.shape == (0, 3)
    empty_series = function(pandas.Series([], dtype=float))
    assert isinstance(empty_series, pandas.Series) and len(empty_series) == 0


def test_nan_and_values_outside_give_nan_with_no_warning():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        for function in FUNCTIONS.values():
            got = function(numpy.array([numpy.nan, numpy.inf, -1e300, 24.0]))
            assert numpy.isnan(got[:3]).all()


def test_bools_are_refused_in_series_and_by_the_ufuncs_themselves():
    for value in (pandas.Series([True, False]), pandas.Series([True, None], dtype="boolean")):
        with pytest.raises(TypeError, match="^speed must be a real number"):
            fuzzy_brake.total_mui(value, 600, 4)
    for value in (True, numpy.array([True, False])):
        with pytest.raises(TypeError, match="^distance must be a real number"):
            fuzzy_brake.ufuncs.total_mui_exact(24.0, value, 4.0)


def test_the_ufuncs_are_numpys_with_one_float64_loop():
    ufuncs = fuzzy_brake.ufuncs
    expected = {"total_mui": (3, 1), "total_mui_exact": (3, 1), "rule_outputs": (3, 2),
                "rule_outputs_exact": (3, 2),
                **{f"brake_level_{method}": (2, 1) for method in fuzzy_brake.methods}}
    for name, (inputs, outputs) in expected.items():
        ufunc = getattr(ufuncs, name)
        assert isinstance(ufunc, numpy.ufunc) and ufunc.__name__ == name
        assert (ufunc.nin, ufunc.nout) == (inputs, outputs)
        assert ufunc.types == ["d" * inputs + "->" + "d" * outputs]
    speed = numpy.array(SPEEDS)
    for method in fuzzy_brake.methods:
        numpy.testing.assert_array_equal(getattr(ufuncs, f"brake_level_{method}")(speed, 650),
                                         fuzzy_brake.brake_level(speed, 650, method))
    numpy.testing.assert_array_equal(ufuncs.total_mui_exact(speed, 650.5, 4.5),
                                     fuzzy_brake.total_mui(speed, 650.5, 4.5, exact=True))


@pytest.mark.parametrize("call", ["fb.ufuncs.total_mui(24.0, 600.0, 4.0)",
                                  "fb.ufuncs.total_mui(np.array([24.0]), 600, 4)[0]",
                                  "fb.ufuncs.rule_outputs(24, 600, 4)[1]"])
def test_a_grid_ufunc_called_first_builds_the_tables(call):
    script = f"import numpy as np, fuzzy_brake as fb\nprint(repr(float({call})))\n"
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=SECONDS, check=False, env=os.environ)
    assert (done.returncode, done.stderr) == (0, "")
    assert float(done.stdout) in (0.5, 0.25)
