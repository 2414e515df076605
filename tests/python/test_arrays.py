"""Numbers and arrays as numpy's own functions take them: broadcasting, scalars, every real
dtype, any strides, empty arrays, NaN and infinities."""

import math

import numpy
import pytest

import fuzzy_brake


def one_by_one(function, *arrays, **options) -> numpy.ndarray:
    """The oracle: the module called on each element as Python floats."""
    columns = numpy.broadcast_arrays(*arrays)
    return numpy.array([function(*(float(c[i]) for c in columns), **options)
                        for i in numpy.ndindex(columns[0].shape)]).reshape(columns[0].shape)


CALLS = [
    ("grid", lambda s, d, b: fuzzy_brake.total_mui(s, d, b)),
    ("exact", lambda s, d, b: fuzzy_brake.total_mui(s, d, b, exact=True)),
    ("rule 1", lambda s, d, b: fuzzy_brake.rule_outputs(s, d, b)[0]),
    ("rule 2 exact", lambda s, d, b: fuzzy_brake.rule_outputs(s, d, b, exact=True)[1]),
    ("bisector", lambda s, d, b: fuzzy_brake.brake_level(s, d, "bisector")),
]


@pytest.mark.parametrize("name, call", CALLS, ids=[name for name, _ in CALLS])
@pytest.mark.parametrize("shapes", [((), (), ()), ((5,), (), ()), ((5,), (5,), (5,)),
                                    ((3, 1), (1, 4), ()), ((2, 1, 3), (4, 1), (3,)),
                                    ((0,), (), ()), ((0, 3), (1, 3), (3,))])
def test_broadcasts_as_numpy_does(name, call, shapes):
    generator = numpy.random.default_rng(len(name))
    speed = generator.uniform(15, 30, shapes[0])
    distance = generator.uniform(450, 750, shapes[1])
    brake = generator.uniform(2, 7, shapes[2])
    got = call(speed, distance, brake)
    wanted = one_by_one(call, speed, distance, brake)
    if not shapes[0] and not shapes[1] and not shapes[2]:
        assert type(got) is float
        assert got == float(wanted)
        return
    assert isinstance(got, numpy.ndarray) and got.dtype == numpy.float64
    assert got.shape == numpy.broadcast_shapes(*shapes)
    assert got.flags.c_contiguous and got.flags.writeable
    numpy.testing.assert_array_equal(got, wanted)


def test_scalars_of_every_kind_give_a_float():
    for speed in (24, 24.9, numpy.float32(24.9), numpy.int8(24), numpy.uint64(24),
                  numpy.float64(24.9), numpy.array(24.9)):
        got = fuzzy_brake.total_mui(speed, 600, 4)
        assert type(got) is float and got == 0.5, (speed, got)
    assert type(fuzzy_brake.brake_level(22, 650)) is float
    rule_1, rule_2 = fuzzy_brake.rule_outputs(24, 600, 4)
    assert (type(rule_1), rule_1, type(rule_2), rule_2) == (float, 0.5, float, 0.25)


@pytest.mark.parametrize("shape", [(1,), (1, 1), (0,), (1, 0)], ids=str)
def test_an_array_of_one_element_or_none_stays_an_array(shape):
    # Only scalars give a float: an array of one element is an array of that shape.
    speed = numpy.full(shape, 24.0)
    for got in (fuzzy_brake.total_mui(speed, 600, 4), fuzzy_brake.brake_level(speed, 600),
                *fuzzy_brake.rule_outputs(speed, 600, 4, exact=True)):
        assert isinstance(got, numpy.ndarray) and got.shape == shape, got
    assert fuzzy_brake.total_mui([24], 600, 4).shape == (1,)


@pytest.mark.parametrize("dtype", ["int8", "uint8", "int16", "int32", "uint32", "int64",
                                   "uint64", "float16", "float32", "float64", ">f8", ">i4"])
def test_every_real_dtype_is_read_as_its_value(dtype):
    speed = numpy.array([20, 24, 26, 28], dtype=dtype)
    wanted = fuzzy_brake.total_mui(speed.astype(numpy.float64), 600, 4, exact=True)
    numpy.testing.assert_array_equal(fuzzy_brake.total_mui(speed, 600, 4, exact=True), wanted)
    numpy.testing.assert_array_equal(fuzzy_brake.total_mui(speed, 600, 4), wanted)


def test_lists_and_tuples_are_arrays():
    numpy.testing.assert_array_equal(fuzzy_brake.total_mui([24, 20], (600, 699), 4),
                                     [0.5, 0.995])


def test_strided_views_answer_as_their_copies():
    generator = numpy.random.default_rng(7)
    block = generator.uniform(0, 40, (6, 8, 5))
    views = [block[::2, 1::3, ::-1], block.transpose(2, 0, 1), block[:, 3, :],
             numpy.broadcast_to(block[0, 0, :1], (4, 3)), numpy.asfortranarray(block)]
    for view in views:
        for exact in (False, True):
            got = fuzzy_brake.total_mui(view, view * 20, view / 4, exact=exact)
            copy = numpy.ascontiguousarray(view)
            wanted = fuzzy_brake.total_mui(copy, copy * 20, copy / 4, exact=exact)
            numpy.testing.assert_array_equal(got, wanted)
            assert got.shape == view.shape


def test_an_unaligned_view_is_read_whole():
    raw = numpy.zeros(8 * 3 + 1, dtype=numpy.uint8)
    unaligned = raw[1:].view(numpy.float64)
    unaligned[:] = [24.0, 26.0, 28.0]
    assert not unaligned.flags.aligned
    numpy.testing.assert_array_equal(fuzzy_brake.total_mui(unaligned, 600, 4),
                                     fuzzy_brake.total_mui([24.0, 26.0, 28.0], 600, 4))


def test_inputs_are_left_as_they_were():
    speed = numpy.array([24.9, 41.0])
    speed.flags.writeable = False
    fuzzy_brake.total_mui(speed, 600, 4)
    numpy.testing.assert_array_equal(speed, [24.9, 41.0])


@pytest.mark.parametrize("value", [math.nan, math.inf, -math.inf])
def test_nan_and_infinities_have_no_answer(value):
    for call in (lambda v: fuzzy_brake.total_mui(v, 600, 4),
                 lambda v: fuzzy_brake.total_mui(24, v, 4, exact=True),
                 lambda v: fuzzy_brake.total_mui(24, 600, v),
                 lambda v: fuzzy_brake.rule_outputs(24, 600, v, exact=True)[0],
                 lambda v: fuzzy_brake.brake_level(22, v)):
        assert math.isnan(call(value))
    got = fuzzy_brake.total_mui(numpy.array([24, value]), 600, 4)
    assert got[0] == 0.5 and math.isnan(got[1])


def test_range_ends_belong_to_the_range_and_just_past_them_does_not():
    inside = fuzzy_brake.total_mui([0, 40, 24, 24, 24, 24], [600, 600, 0, 1000, 600, 600],
                                   [4, 4, 4, 4, 0, 10], exact=True)
    assert not numpy.isnan(inside).any()
    past = numpy.nextafter
    outside = fuzzy_brake.total_mui([past(0, -1), past(40, 41), 24, 24], [600, 600, 600, 1000.5],
                                    [4, 4, past(10, 11), 4], exact=True)
    assert numpy.isnan(outside).all()
