"""A bad call raises a Python error that says what was wrong, and the module goes on
answering after it."""

import numpy
import pytest

import fuzzy_brake

NOT_NUMBERS = ["24", "fast", None, True, numpy.bool_(True), 1j, numpy.array([1 + 2j]),
               [24, None], [24, "x"], {"speed": 24}, object(), numpy.array(["24"]),
               numpy.datetime64("2026-12-19"), [True, 24], (24, numpy.bool_(False)),
               [[24, 25], [True, 26]], numpy.array([2 ** 70, "x"], dtype=object)]


@pytest.mark.parametrize("value", NOT_NUMBERS, ids=repr)
@pytest.mark.parametrize("place", [0, 1, 2])
def test_a_value_that_is_no_real_number_is_refused(value, place):
    arguments = [24, 600, 4]
    arguments[place] = value
    name = ("speed", "distance", "brake")[place]
    with pytest.raises(TypeError, match=f"^{name} must be a real number"):
        fuzzy_brake.total_mui(*arguments)
    with pytest.raises(TypeError, match=f"^{name} must be a real number"):
        fuzzy_brake.rule_outputs(*arguments, exact=True)
    if place < 2:
        with pytest.raises(TypeError, match=f"^{name} must be a real number"):
            fuzzy_brake.brake_level(*arguments[:2])


def test_a_ragged_list_is_refused():
    with pytest.raises(ValueError):
        fuzzy_brake.total_mui([[24, 25], [26]], 600, 4)


@pytest.mark.parametrize("call, message", [
    (lambda: fuzzy_brake.total_mui([1, 2], [1, 2, 3], 4),
     r"^speed, distance and brake do not broadcast together: shapes \(2,\), \(3,\), \(\)$"),
    (lambda: fuzzy_brake.rule_outputs(numpy.zeros((2, 3)), 1, numpy.zeros(2)),
     r"^speed, distance and brake do not broadcast together: shapes \(2, 3\), \(\), \(2,\)$"),
    (lambda: fuzzy_brake.brake_level(numpy.zeros(4), numpy.zeros(5)),
     r"^speed and distance do not broadcast together: shapes \(4,\), \(5,\)$"),
])
def test_shapes_that_do_not_broadcast_are_refused(call, message):
    with pytest.raises(ValueError, match=message):
        call()


@pytest.mark.parametrize("method", ["median", "", "Centroid", "centroid "])
def test_an_unknown_method_is_refused_with_the_methods_named(method):
    with pytest.raises(ValueError) as refused:
        fuzzy_brake.brake_level(22, 650, method)
    assert str(refused.value) == f"unknown method '{method}' (centroid, bisector, mom, som, lom)"


@pytest.mark.parametrize("call", [
    lambda: fuzzy_brake.brake_level(22, 650, 1),
    lambda: fuzzy_brake.brake_level(22, 650, None),
    lambda: fuzzy_brake.total_mui(24, 600, 4, exact="yes"),
    lambda: fuzzy_brake.total_mui(24, 600, 4, exact=1),
    lambda: fuzzy_brake.total_mui(24, 600),
    lambda: fuzzy_brake.total_mui(24, 600, 4, 5, 6),
    lambda: fuzzy_brake.rule_outputs(24, 600, 4, precise=True),
    lambda: fuzzy_brake.table(1),
], ids=["method 1", "method None", "exact 'yes'", "exact 1", "two values", "too many",
        "unknown keyword", "table argument"])
def test_wrong_arguments_are_refused(call):
    with pytest.raises(TypeError):
        call()


def test_the_module_answers_after_each_error():
    for call in (lambda: fuzzy_brake.total_mui("x", 1, 1),
                 lambda: fuzzy_brake.total_mui([1, 2], [1, 2, 3], 1),
                 lambda: fuzzy_brake.brake_level(1, 1, "median")):
        with pytest.raises((TypeError, ValueError)):
            call()
        assert fuzzy_brake.total_mui(24, 600, 4) == 0.5


def test_an_impossible_result_raises_memory_error():
    huge = numpy.broadcast_to(numpy.float64(24), (1 << 40,))
    with pytest.raises((MemoryError, ValueError)):
        fuzzy_brake.total_mui(huge, 600, 4, exact=True)


@pytest.mark.parametrize("shapes", [[(1 << 21, 1, 1), (1, 1 << 21, 1), (1, 1, 1 << 22)],
                                    [(1 << 40, 1), (1, 1 << 40), ()]], ids=str)
def test_shapes_that_broadcast_to_more_than_memory_holds_raise_memory_error(shapes):
    # They do broadcast: the error must say memory, not shapes.
    arrays = [numpy.broadcast_to(numpy.float64(24), shape) for shape in shapes]
    with pytest.raises(MemoryError, match="fits in no memory"):
        fuzzy_brake.total_mui(*arrays)
    with pytest.raises(MemoryError):  # numpy's own, or the module's
        fuzzy_brake.brake_level(*arrays[:2])


@pytest.mark.parametrize("value, degree", [(2 ** 64, float("nan")), (2 ** 64 - 1, float("nan")),
                                           (24 + 2 ** 80 - 2 ** 80, 0.5),
                                           ([2 ** 70, 24], [float("nan"), 0.5])], ids=repr)
def test_integers_of_any_size_are_the_floats_they_are(value, degree):
    assert numpy.array_equal(fuzzy_brake.total_mui(value, 600, 4), degree, equal_nan=True)


def test_an_integer_too_large_for_a_double_raises_overflow_error():
    with pytest.raises(OverflowError, match="^distance is out of range for a double"):
        fuzzy_brake.total_mui(24, 10 ** 400, 4)
