"""Rule bases from code: fuzzy_brake.RuleBase read from the example files, from text and the
built-in one, evaluated as the program evaluates them, bit for bit, as ufuncs do."""

import os
import threading

import numpy
import pytest

import fuzzy_brake
from conftest import csv_column, random_points, run_program

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
# Each example's inputs, over a little more than their ranges.
SPANS = {"braking.fcl": [(-2, 42), (-20, 1020)], "tipper.fcl": [(-1, 11), (-1, 11)],
         "climate.fcl": [(-12, 42), (-5, 105)], "dosing.fcl": [(-1, 15), (-1, 11)]}


def example(name: str) -> fuzzy_brake.RuleBase:
    return fuzzy_brake.RuleBase.from_file(os.path.join(EXAMPLES, name))


def points(name: str, count: int = 3000) -> list:
    generator = numpy.random.default_rng(len(name))
    return [generator.uniform(low, high, count) for low, high in SPANS[name]]


@pytest.mark.parametrize("name", sorted(SPANS))
def test_each_example_answers_as_the_program_does_bit_for_bit(name):
    rule_base = example(name)
    inputs = points(name)
    rows = "".join(",".join(repr(float(v)) for v in values) + "\n" for values in zip(*inputs))
    printed = run_program("--rules", os.path.join(EXAMPLES, name), "--csv", "--crisp",
                          "--full-precision", stdin=rows.encode())
    got = rule_base.crisp(*inputs)
    got = got if isinstance(got, dict) else {rule_base.outputs[0]: got}
    for column, output in enumerate(rule_base.outputs, start=len(inputs)):
        wanted = csv_column(printed, column)
        numpy.testing.assert_array_equal(got[output], wanted, err_msg=output)


def test_the_built_in_is_the_modules_own():
    speed, distance = points("braking.fcl")
    built_in = fuzzy_brake.RuleBase.builtin()
    assert built_in.inputs == ("speed", "distance") and built_in.outputs == ("brake",)
    for method in fuzzy_brake.methods:
        numpy.testing.assert_array_equal(built_in.crisp(speed, distance, method=method),
                                         fuzzy_brake.brake_level(speed, distance, method))
    brake = numpy.random.default_rng(3).uniform(0, 10, speed.shape)
    numpy.testing.assert_array_equal(built_in.total_mui(speed, distance, brake),
                                     fuzzy_brake.total_mui(speed, distance, brake, exact=True))


def test_values_by_position_or_by_name():
    tipper = example("tipper.fcl")
    assert tipper.crisp(3, 8) == tipper.crisp(service=3, food=8) == tipper.crisp(FOOD=8,
                                                                                 Service=3)
    assert type(tipper.crisp(3, 8)) is float
    assert tipper.total_mui(3, 8, 15) == tipper.total_mui(service=3, food=8, tip=15) == 0.5
    with pytest.raises(TypeError, match="by position or by name"):
        tipper.crisp(3, food=8)
    with pytest.raises(TypeError, match="missing food"):
        tipper.crisp(service=3)
    with pytest.raises(TypeError, match=r"expected 2 values \(service, food\), got 3"):
        tipper.crisp(1, 2, 3)


def test_several_outputs_give_a_dict_and_nan_where_there_is_none():
    climate = example("climate.fcl")
    got = climate.crisp([0, 30, 50], 20)
    assert list(got) == ["fan", "heater"]
    assert got["fan"][0] == climate.crisp(0, 20)["fan"]
    assert numpy.isnan(got["heater"][1])  # no rule reaches it, and it has no DEFAULT
    assert numpy.isnan(got["fan"][2]) and numpy.isnan(got["heater"][2])  # outside the range


def test_as_ufuncs_do():
    pandas = pytest.importorskip("pandas")
    tipper = example("tipper.fcl")
    series = pandas.Series([3.0, 9.0, 11.0], index=["a", "b", "c"])
    got = tipper.crisp(series, pandas.Series([8.0, 9.0, 2.0], index=["a", "b", "c"]))
    assert isinstance(got, pandas.Series) and list(got.index) == ["a", "b", "c"]
    nullable = tipper.crisp(pandas.Series([3, None], dtype="Int64"), 8)
    assert nullable.isna().tolist() == [False, True]
    out = numpy.zeros(2)
    assert tipper.crisp([3, 9], 8, out=out) is out
    assert isinstance(tipper.crisp(numpy.array(3.0), 8), float)
    assert tipper.crisp(numpy.zeros((0, 2)), 8).shape == (0, 2)
    masked = tipper.crisp(numpy.ma.masked_array([3.0, 9.0], mask=[False, True]), 8)
    assert masked.mask.tolist() == [False, True]


def test_bad_calls_raise_python_errors():
    tipper = example("tipper.fcl")
    with pytest.raises(TypeError, match="^service must be a real number"):
        tipper.crisp(True, 8)
    with pytest.raises(TypeError, match="^food must be a real number"):
        tipper.crisp(3, [8, False])
    with pytest.raises(ValueError, match="unknown method 'median'"):
        tipper.crisp(3, 8, method="median")
    with pytest.raises(ValueError, match="^service and food do not broadcast"):
        tipper.crisp([1, 2], [1, 2, 3])
    dosing = example("dosing.fcl")
    assert numpy.isnan(dosing.crisp(4, 2, method="centroid"))  # singletons have no area
    assert dosing.crisp(4, 2) == dosing.crisp(4, 2, method="cogs") == 50


def test_a_bad_file_raises_rule_base_error_with_every_error():
    text = ("FUNCTION_BLOCK b\nVAR_INPUT x : REAL; END_VAR\nVAR_OUTPUT y : REAL; END_VAR\n"
            "FUZZIFY x TERM t := (0, 2); END_FUZZIFY\n")
    with pytest.raises(fuzzy_brake.RuleBaseError) as raised:
        fuzzy_brake.RuleBase(text)
    error = raised.value
    assert isinstance(error, ValueError)
    assert (error.path, error.line, error.column) == ("<string>", 3, 12)
    assert error.message == "the variable 'y' is declared but has no DEFUZZIFY block"
    assert len(error.errors) == 3
    assert str(error).splitlines()[1] == \
        "<string>:4:25: the degree 2 of the term 't' is outside 0 to 1"
    with pytest.raises(fuzzy_brake.RuleBaseError) as missing:
        fuzzy_brake.RuleBase.from_file("/nonexistent.fcl")
    assert str(missing.value) == "/nonexistent.fcl: No such file or directory"
    assert missing.value.line == 0
    with pytest.raises(TypeError):
        fuzzy_brake.RuleBase(b"FUNCTION_BLOCK")


def test_repr_summarises_it():
    assert repr(example("tipper.fcl")) == (
        "<fuzzy_brake.RuleBase inputs: service 0..10 (3 terms), food 0..10 (2 terms); "
        "outputs: tip 0..30 (3 terms) by centroid>")


def test_eight_threads_answer_as_one():
    climate = example("climate.fcl")
    temperature, humidity = points("climate.fcl", 200_000)
    alone = climate.crisp(temperature, humidity)
    results = [None] * 8

    def work(k):
        results[k] = climate.crisp(temperature, humidity)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(60)
    for result in results:
        for output in climate.outputs:
            numpy.testing.assert_array_equal(result[output], alone[output])
