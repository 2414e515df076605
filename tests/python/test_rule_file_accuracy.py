"""How far a rule file's crisp values lie from the exact ones, for every example file and the
benchmarks' 49-rule controller, by every method that fits: against exact_rule_files, which
takes every degree, strength and corner exactly from the double inputs.

The built-in rule base (braking.fcl) is within an ulp: its values are the nearest doubles to
those of the set its double strengths make. Another file's set has corners computed in double
(cuts and crossings), so its values are within a few ulps; the bisector's error is the area's
divided by B's height there, and grows where it falls in a valley of B, between two sets."""

import concurrent.futures
import math
import multiprocessing
import os
from fractions import Fraction

import numpy
import pytest

import exact_rule_files
import fuzzy_brake

HERE = os.path.dirname(os.path.abspath(__file__))
FILES = {name: os.path.join(HERE, "..", "..", "examples", name)
         for name in ("braking.fcl", "tipper.fcl", "climate.fcl", "dosing.fcl")}
FILES["large.fcl"] = os.path.join(HERE, "..", "..", "bench", "rule_files", "large.fcl")
POINTS = 1000
# The bisector's error is divided by B's condition where it falls.
BOUNDS = {"braking.fcl": 1.0}
OTHER_FILES = 16.0


def errors_at(name, method, inputs, values):
    """The largest error over the points, in ulps of each value for the built-in rule base,
    and in ulps of the output's range for the others: a value near 0 has tiny ulps, and
    the corners it comes from lie on the range's scale."""
    model = exact_rule_files.read(open(FILES[name], encoding="utf-8").read())
    worst = 0.0
    for output, got in values.items():
        terms = model["variables"][output]["terms"].values()
        low, high = model["variables"][output]["range"] or (
            min(x for t in terms for x, _ in t["points"]), max(x for t in terms for x, _ in t["points"]))
        scale = math.ulp(float(max(abs(low), abs(high))))
        for point, ours in zip(inputs, got):
            unit = math.ulp(ours) if name == "braking.fcl" else scale
            exact = exact_rule_files.crisp(model, output, dict(zip(model["inputs"], point)), method)
            if exact is None:
                assert math.isnan(ours), (output, point)
                continue
            if callable(exact):
                error, condition = exact(ours)
                worst = max(worst, abs(float(error)) / unit / max(1.0, float(condition)))
            else:
                worst = max(worst, abs(float(Fraction(ours) - exact)) / unit)
    return worst


def cases():
    for name, path in FILES.items():
        rule_base = fuzzy_brake.RuleBase.from_file(path)
        singletons = "valve" in rule_base.outputs
        for method in [None] + ([] if singletons else list(fuzzy_brake.methods)):
            yield name, method


@pytest.mark.parametrize("name,method", list(cases()))
def test_crisp_values_lie_near_the_exact_ones(name, method):
    rule_base = fuzzy_brake.RuleBase.from_file(FILES[name])
    generator = numpy.random.default_rng(len(name) + len(method or ""))
    model = exact_rule_files.read(open(FILES[name], encoding="utf-8").read())
    spans = [tuple(float(e) for e in model["variables"][v]["range"]) for v in model["inputs"]]
    arrays = [generator.uniform(low, high, POINTS) for low, high in spans]
    got = rule_base.crisp(*arrays, method=method)
    got = got if isinstance(got, dict) else {rule_base.outputs[0]: got}
    inputs = [tuple(Fraction(float(a[i])) for a in arrays) for i in range(POINTS)]
    values = {output: [float(v) for v in got[output]] for output in got}
    # The points in four processes: the fractions are slow.
    chunks = 4
    with concurrent.futures.ProcessPoolExecutor(
            chunks, mp_context=multiprocessing.get_context("fork")) as pool:
        worst = max(pool.map(errors_at, [name] * chunks, [method] * chunks,
                             [inputs[i::chunks] for i in range(chunks)],
                             [{o: v[i::chunks] for o, v in values.items()}
                              for i in range(chunks)]))
    print(f"{name} {method or 'its own'}: within {worst:.3g} ulps")
    assert worst <= BOUNDS.get(name, OTHER_FILES)
