"""Every crisp value of the built-in rule base is the double nearest to the exact value of its
method on the set B, ties to even: checked against exact rational arithmetic written here,
apart from the code, with Python's fractions. B is max(w1 * brake_4, w2 * brake_5), taken
exactly from the two strengths as the module computes them; its corners are found here by
brute force, every crossing of the two scaled sets between any two knots.

The module, the rule base values and the program must give the same doubles."""

import bisect
import concurrent.futures
import math
import multiprocessing
import os
import struct
from fractions import Fraction

import numpy
import pytest

import fuzzy_brake
from conftest import run_program

KNOTS = [Fraction(k) for k in (0, 2, 3, 4, 5, 6, 7, 10)]
EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "examples")


def triangle(peak, x):
    return max(Fraction(0), 1 - abs(x - peak) / 2)


def corners(w1, w2):
    """B's corners over the brake range, exactly."""
    w1, w2 = Fraction(w1), Fraction(w2)

    def first(x):
        return w1 * triangle(4, x)

    def second(x):
        return w2 * triangle(5, x)

    xs = set(KNOTS)
    for left, right in zip(KNOTS, KNOTS[1:]):
        at_left, at_right = first(left) - second(left), first(right) - second(right)
        if at_left * at_right < 0:
            xs.add(left + (right - left) * at_left / (at_left - at_right))
    return [(x, max(first(x), second(x))) for x in sorted(xs)]


def running_areas(points):
    """The area of B from its first corner up to each corner."""
    areas = [Fraction(0)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        areas.append(areas[-1] + (x1 - x0) * (y0 + y1) / 2)
    return areas


def area_up_to(points, areas, x):
    i = bisect.bisect_right([p[0] for p in points], x) - 1
    if i >= len(points) - 1:
        return areas[-1]
    (x0, y0), (x1, y1) = points[i], points[i + 1]
    at_x = y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return areas[i] + (x - x0) * (y0 + at_x) / 2


def exact_centroid(points):
    area = moment = Fraction(0)
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        area += (x1 - x0) * (y0 + y1) / 2
        moment += (x1 - x0) * (y0 * (2 * x0 + x1) + y1 * (x0 + 2 * x1)) / 6
    return moment / area


def is_even(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0] & 1 == 0


def is_nearest(candidate, beyond):
    """True when `candidate` is the double nearest to the exact value, where beyond(m) is the
    sign of (exact value - m) for an exact midpoint m."""
    above = (Fraction(candidate) + Fraction(math.nextafter(candidate, math.inf))) / 2
    below = (Fraction(candidate) + Fraction(math.nextafter(candidate, -math.inf))) / 2
    up, down = beyond(above), beyond(below)
    return ((up < 0 or (up == 0 and is_even(candidate)))
            and (down > 0 or (down == 0 and is_even(candidate))))


def sign(x):
    return (x > 0) - (x < 0)


def wrong_values(w1, w2, levels):
    """The methods whose level is not the nearest double to the exact value."""
    if w1 <= 0 or w2 <= 0:
        # One triangle, symmetric about its peak: every method gives the peak.
        peak = 4.0 if w1 > 0 else 5.0
        return [m for m, level in levels.items() if level != peak]
    points = corners(w1, w2)
    wrong = []
    centroid = exact_centroid(points)
    if not is_nearest(levels["centroid"], lambda m: sign(centroid - m)):
        wrong.append("centroid")
    areas = running_areas(points)
    half = areas[-1] / 2
    if not is_nearest(levels["bisector"], lambda m: sign(half - area_up_to(points, areas, m))):
        wrong.append("bisector")
    height = max(y for _, y in points)
    top = [x for x, y in points if y == height]
    for method, exact in (("som", top[0]), ("lom", top[-1]), ("mom", (top[0] + top[-1]) / 2)):
        if not is_nearest(levels[method], lambda m, e=exact: sign(e - m)):
            wrong.append(method)
    return wrong


def strengths(speed, distance):
    """Each rule's strength, as the module computes it: its output at its brake set's peak."""
    first = fuzzy_brake.rule_outputs(speed, distance, numpy.full_like(speed, 4.0), exact=True)[0]
    second = fuzzy_brake.rule_outputs(speed, distance, numpy.full_like(speed, 5.0), exact=True)[1]
    return first, second


def module_levels(speed, distance):
    return {m: fuzzy_brake.brake_level(speed, distance, method=m) for m in fuzzy_brake.methods}


def check_chunk(chunk):
    failures = []
    for speed, distance, w1, w2, levels in chunk:
        wrong = wrong_values(w1, w2, levels)
        if wrong:
            failures.append((speed, distance, wrong))
    return failures


def check_every_point(speed, distance):
    """The points where some rule fires and some level is not the nearest double, checked
    in as many processes as there are processors: the fractions are slow."""
    w1, w2 = strengths(speed, distance)
    levels = module_levels(speed, distance)
    work = [(float(speed[i]), float(distance[i]), float(w1[i]), float(w2[i]),
             {m: float(levels[m][i]) for m in levels})
            for i in numpy.flatnonzero((w1 > 0) | (w2 > 0))]
    workers = max(1, min(len(os.sched_getaffinity(0)), 16))
    chunks = [work[i::workers * 4] for i in range(workers * 4)]
    with concurrent.futures.ProcessPoolExecutor(
            workers, mp_context=multiprocessing.get_context("fork")) as pool:
        return [failure for found in pool.map(check_chunk, chunks) for failure in found]


def random_firing_points(count, seed):
    """Points where both rules fire, nine in ten, and around them, where one does."""
    generator = numpy.random.default_rng(seed)
    both = count * 9 // 10
    speed = numpy.concatenate([generator.uniform(20, 28, both),
                               generator.uniform(12, 36, count - both)])
    distance = numpy.concatenate([generator.uniform(500, 700, both),
                                  generator.uniform(300, 900, count - both)])
    return speed, distance


def test_random_points_are_nearest_to_the_exact_values():
    speed, distance = random_firing_points(100_000, 20261219)
    assert check_every_point(speed, distance)[:5] == []


def test_every_integer_grid_point_is_nearest_to_the_exact_value():
    speed, distance = numpy.meshgrid(numpy.arange(41.0), numpy.arange(1001.0), indexing="ij")
    assert check_every_point(speed.ravel(), distance.ravel())[:5] == []


# Where one rule fires alone, a set whose centroid is its peak; ties of the two strengths,
# and one twice the other, where the crossing is a peak; strengths at and one ulp beside a
# foot, where they are far apart.
EDGES = [
    (14.6, 564.0), (20.6, 314.0), (14.6, 600.0), (22.0, 650.0), (24.0, 600.0), (24.0, 500.0),
    (20.000000000000004, 500.00000000000006), (20.000000000000004, 699.9999999999999),
    (27.999999999999996, 500.00000000000006), (35.99999999999999, 300.00000000000006),
    (22.0, 600.0), (26.0, 600.0), (21.0, 620.0), (22.5, 560.0), (24.0, 550.0), (23.0, 575.0),
]


@pytest.mark.parametrize("speed,distance", EDGES)
def test_edge_points_are_nearest_to_the_exact_values(speed, distance):
    assert check_every_point(numpy.array([speed]), numpy.array([distance])) == []


def test_a_single_rule_gives_its_peak_exactly():
    # The issue that came with the rule files: one triangle's centroid an ulp off its peak.
    levels = module_levels(numpy.array([14.6, 20.6]), numpy.array([564.0, 314.0]))
    for method in fuzzy_brake.methods:
        assert levels[method].tolist() == [4.0, 5.0], method


def test_the_rule_base_values_and_the_program_give_the_same_doubles():
    speed, distance = random_firing_points(20_000, 7)
    builtin = fuzzy_brake.RuleBase.builtin()
    braking = fuzzy_brake.RuleBase.from_file(os.path.join(EXAMPLES, "braking.fcl"))
    lines = "".join(f"{s!r},{d!r}\n" for s, d in zip(speed.tolist(), distance.tolist()))
    for method in fuzzy_brake.methods:
        expected = fuzzy_brake.brake_level(speed, distance, method=method)
        for rule_base in (builtin, braking):
            got = rule_base.crisp(speed, distance, method=method)
            assert numpy.array_equal(got, expected, equal_nan=True), (rule_base, method)
        for args in ((), ("--rules", os.path.join(EXAMPLES, "braking.fcl"))):
            out = run_program(*args, "--csv", f"--crisp={method}", "--full-precision",
                              stdin=lines.encode())
            column = numpy.array([float(row.split(",")[2] or "nan")
                                  for row in out.decode().splitlines()[1:]])
            assert numpy.array_equal(column, expected, equal_nan=True), (args, method)
