"""An exact evaluator of rule files, written apart from the program, for measuring how far its
crisp values lie from the exact ones: every degree, strength and corner a Fraction from the
double inputs, B's corners found by brute force (every term corner, every cut by a strength,
every crossing of two activated terms and every point where a bounded sum reaches 1, between
each two of those), and each method's value exact, or for the bisector to first order in its
tiny error. It reads the Fuzzy Control Language the example files use."""

import re
from fractions import Fraction

INFINITY = Fraction(10) ** 400


def _number(text):
    return Fraction(text)


def _term(definition):
    definition = definition.strip()
    if definition.startswith("("):
        pairs = re.findall(r"\(\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\)", definition)
        return {"points": [(_number(x), _number(y)) for x, y in pairs], "singleton": False}
    words = definition.split()
    if words[0] == "TRIAN":
        a, b, c = map(_number, words[1:4])
        return {"points": [(a, 0), (b, 1), (c, 0)], "singleton": False}
    if words[0] == "TRAPE":
        a, b, c, d = map(_number, words[1:5])
        return {"points": [(a, 0), (b, 1), (c, 1), (d, 0)], "singleton": False}
    return {"points": [(_number(words[0]), Fraction(1))], "singleton": True}


def read(text):
    text = re.sub(r"\(\*.*?\*\)", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    variables = {}
    for kind, name, body in re.findall(r"(FUZZIFY|DEFUZZIFY)\s+(\w+)(.*?)END_\1", text, re.S):
        variable = {"terms": {}, "range": None, "method": "COG", "default": None,
                    "accumulation": "MAX"}
        found = re.search(r"RANGE\s*:=\s*\(\s*([-0-9.eE]+)\s*\.\.\s*([-0-9.eE]+)\s*\)", body)
        if found:
            variable["range"] = (_number(found[1]), _number(found[2]))
        for term, definition in re.findall(r"TERM\s+(\w+)\s*:=\s*([^;]*);", body):
            variable["terms"][term] = _term(definition)
        if found := re.search(r"METHOD\s*:\s*(\w+)", body):
            variable["method"] = found[1]
        if found := re.search(r"DEFAULT\s*:=\s*([^;\s]+)", body):
            variable["default"] = None if found[1] == "NC" else _number(found[1])
        variables[name] = variable
    inputs = re.findall(r"VAR_INPUT(.*?)END_VAR", text, re.S)[0]
    outputs = re.findall(r"VAR_OUTPUT(.*?)END_VAR", text, re.S)[0]
    rules = []
    for block in re.findall(r"RULEBLOCK\s+\w+(.*?)END_RULEBLOCK", text, re.S):
        and_operator = (re.search(r"\bAND\s*:\s*(\w+)", block) or [None, "MIN"])[1]
        or_operator = {"MIN": "MAX", "PROD": "ASUM", "BDIF": "BSUM"}[and_operator]
        or_operator = (re.search(r"\bOR\s*:\s*(\w+)", block) or [None, or_operator])[1]
        activation = (re.search(r"\bACT\s*:\s*(\w+)", block) or [None, "MIN"])[1]
        if found := re.search(r"\bACCU\s*:\s*(\w+)", block):
            for name in re.findall(r"(\w+)\s*:\s*REAL", outputs):
                variables[name]["accumulation"] = found[1]
        for condition, consequents, weight in re.findall(
                r"RULE\s+\w+\s*:\s*IF\s+(.*?)\s+THEN\s+(.*?)(?:\s+WITH\s+([0-9.eE]+))?\s*;", block):
            rules.append({"condition": condition, "weight": _number(weight or "1"),
                          "and": and_operator, "or": or_operator, "activation": activation,
                          "consequents": [tuple(c.split()[::2]) for c in consequents.split(",")]})
    return {"inputs": re.findall(r"(\w+)\s*:\s*REAL", inputs),
            "outputs": re.findall(r"(\w+)\s*:\s*REAL", outputs),
            "variables": variables, "rules": rules}


def degree(term, x):
    """The term's degree at x: linear between corners, its end degrees beyond them, the larger
    at a vertical edge."""
    points = term["points"]
    if term["singleton"]:
        return Fraction(1) if x == points[0][0] else Fraction(0)
    if x <= points[0][0]:
        return max(y for px, y in points if px == points[0][0]) if x == points[0][0] else points[0][1]
    if x >= points[-1][0]:
        return max(y for px, y in points if px == points[-1][0]) if x == points[-1][0] else points[-1][1]
    at = [y for px, y in points if px == x]
    if at:
        return max(at)
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if x0 < x < x1:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    raise AssertionError("unreachable")


def _and(operator, a, b):
    return {"MIN": min(a, b), "PROD": a * b, "BDIF": max(Fraction(0), a + b - 1)}[operator]


def _or(operator, a, b):
    return {"MAX": max(a, b), "ASUM": a + b - a * b, "BSUM": min(Fraction(1), a + b)}[operator]


def strength(model, rule, values):
    """The rule's condition by recursive descent: OR of ANDs of [NOT] (v IS t | (...))."""
    tokens = re.findall(r"\(|\)|\w+", rule["condition"])
    at = [0]

    def take():
        at[0] += 1
        return tokens[at[0] - 1]

    def primary():
        if tokens[at[0]] == "NOT":
            take()
            return 1 - primary()
        if tokens[at[0]] == "(":
            take()
            value = either()
            take()
            return value
        name = take()
        take()  # IS
        negated = tokens[at[0]] == "NOT"
        if negated:
            take()
        value = degree(model["variables"][name]["terms"][take()], values[name])
        return 1 - value if negated else value

    def both():
        value = primary()
        while at[0] < len(tokens) and tokens[at[0]] == "AND":
            take()
            value = _and(rule["and"], value, primary())
        return value

    def either():
        value = both()
        while at[0] < len(tokens) and tokens[at[0]] == "OR":
            take()
            value = _or(rule["or"], value, both())
        return value

    return either() * rule["weight"]


def activated_terms(model, output, values):
    terms = []
    for rule in model["rules"]:
        w = strength(model, rule, values)
        for name, term in rule["consequents"]:
            if name == output and w > 0:
                terms.append((model["variables"][output]["terms"][term], w, rule["activation"]))
    return terms


def _activate(activation, w, d):
    return min(w, d) if activation == "MIN" else w * d


def crisp(model, output, inputs, method=None):
    """The exact crisp value of an output at inputs (a dict of Fractions), or None; for the
    bisector, a function giving a candidate's error to first order, and B's condition there."""
    variable = model["variables"][output]
    method = method or {"COG": "centroid", "COA": "bisector", "MM": "mom", "LM": "som",
                        "RM": "lom", "COGS": "cogs"}[variable["method"]]
    terms = activated_terms(model, output, inputs)
    if not terms:
        return variable["default"]
    accumulation = variable["accumulation"]
    assert accumulation in ("MAX", "BSUM")

    def accumulate(values):
        total = Fraction(0)
        for v in values:
            total = max(total, v) if accumulation == "MAX" else total + v
        return min(Fraction(1), total) if accumulation == "BSUM" else total

    if method == "cogs":
        weights = {}
        for term, w, activation in terms:
            weights.setdefault(id(term), [term, []])[1].append(_activate(activation, w, 1))
        pairs = [(term["points"][0][0], accumulate(ws)) for term, ws in weights.values()]
        total = sum(w for _, w in pairs)
        return sum(x * w for x, w in pairs) / total if total else variable["default"]

    low, high = variable["range"]

    def b(x):
        return accumulate(_activate(activation, w, degree(term, x)) for term, w, activation in terms)

    knots = {low, high}
    for term, w, activation in terms:
        points = term["points"]
        knots.update(x for x, _ in points if low <= x <= high)
        if activation == "MIN":
            for (x0, y0), (x1, y1) in zip(points, points[1:]):
                if x0 < x1 and (y0 - w) * (y1 - w) < 0:
                    knots.add(x0 + (w - y0) * (x1 - x0) / (y1 - y0))
    knots = sorted(k for k in knots if low <= k <= high)
    corners = set(knots)
    for left, right in zip(knots, knots[1:]):
        near_left, near_right = left + (right - left) / 3, right - (right - left) / 3
        lines = []
        for term, w, activation in terms:
            f1 = _activate(activation, w, degree(term, near_left))
            f2 = _activate(activation, w, degree(term, near_right))
            slope = (f2 - f1) / (near_right - near_left)
            lines.append((f1 - slope * near_left, slope))
        for i in range(len(lines)):
            for j in range(i + 1, len(lines)):
                (c1, s1), (c2, s2) = lines[i], lines[j]
                if s1 != s2:
                    x = (c2 - c1) / (s1 - s2)
                    if left < x < right:
                        corners.add(x)
        if accumulation == "BSUM":
            c, s = sum(l[0] for l in lines), sum(l[1] for l in lines)
            if s != 0 and left < (1 - c) / s < right:
                corners.add((1 - c) / s)
    corners = sorted(corners)
    pieces = []  # each open piece's line, as (c, s): B = c + s x
    for left, right in zip(corners, corners[1:]):
        p, q = left + (right - left) / 3, right - (right - left) / 3
        slope = (b(q) - b(p)) / (q - p)
        pieces.append((left, right, b(p) - slope * p, slope))
    area = sum(s * (r * r - l * l) / 2 + c * (r - l) for l, r, c, s in pieces)
    if area == 0:
        return variable["default"]
    if method == "centroid":
        moment = sum(s * (r ** 3 - l ** 3) / 3 + c * (r * r - l * l) / 2 for l, r, c, s in pieces)
        return moment / area
    if method == "bisector":
        height = max(max(c + s * l, c + s * r) for l, r, c, s in pieces)

        def error_of(candidate):
            """The candidate's error, and how much smaller B is there than at its highest:
            what an error in the area is divided by."""
            x = Fraction(candidate)
            up_to = Fraction(0)
            for l, r, c, s in pieces:
                top = min(r, x)
                if top > l:
                    up_to += s * (top * top - l * l) / 2 + c * (top - l)
            at = b(x) or max(b(x - Fraction(1, 10 ** 30)), b(x + Fraction(1, 10 ** 30)))
            return (up_to - area / 2) / at, height / at
        return error_of
    # The methods of the maximum: over every corner, from either side.
    values = []
    for x in corners:
        values.append((x, b(x)))
        values.extend((x, c + s * x) for l, r, c, s in pieces if x in (l, r))
    height = max(v for _, v in values)
    top = sorted(x for x, v in values if v == height)
    return {"som": top[0], "lom": top[-1], "mom": (top[0] + top[-1]) / 2}[method]
