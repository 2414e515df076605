# The module's functions: each checks its arguments (in C++), chooses the ufunc
# that its options name and calls it, so that numpy does what numpy users
# expect of a function on arrays: Series in, Series out; masks kept; out=,
# where=, dtype=. Run inside the module when it is imported.
#
# Written in Python, not C++: a daemon thread inside a ufunc's loop when the
# interpreter exits is ended where it takes the GIL back, its stack unwound,
# and a C++ frame of the module's beneath that point would free Python objects
# of an interpreter that is gone.


def _scalar(result):
    # A ufunc answers scalars with a numpy float64; the module with a float.
    return float(result) if type(result) is _float64 else result


def _flag(name, value):
    if value is not True and value is not False and type(value) is not _bool_:
        raise TypeError(f"{name} must be True or False, not {value!r}")
    return bool(value)


def _with_series_alike(values):
    # pandas 1.5 refuses a ufunc of two Series or more beside anything else
    # ("mixed DataFrame and Series inputs"), as in total_mui(df.speed,
    # df.distance, 4); the others are made Series over the first one's index.
    series = [type(v).__name__ == "Series" and type(v).__module__.startswith("pandas")
              for v in values]
    if sum(series) < 2 or all(series):
        return values
    first = values[series.index(True)]
    return tuple(v if is_series else type(first)(v, index=first.index)
                 for v, is_series in zip(values, series))


def _inputs(*values):
    return _with_series_alike(_arguments(*values))


def _on_grid(ufunc):
    _build_grid_tables()  # MemoryError here, not NaN from the loop
    return ufunc


def total_mui(speed, distance, brake, exact=False, **options):
    """total_mui(speed, distance, brake, exact=False, **options)

    The combined degree Total_Mui. By default that of the grid point the values
    truncate to (toward zero: 24.9 -> 24), as the program's session answers; NaN
    off the grid. With exact=True, at the values themselves, as fuzzy_brake --exact
    answers; NaN outside the ranges. The options are a ufunc's: out=, where=,
    dtype=, casting=, order=, subok=.

    >>> fuzzy_brake.total_mui(24.9, 600.7, 4.5)
    0.5
    >>> fuzzy_brake.total_mui(24.9, 600.7, 4.5, exact=True)
    0.3723749999999998
    """
    ufunc = ufuncs.total_mui_exact if _flag("exact", exact) else _on_grid(ufuncs.total_mui)
    return _scalar(ufunc(*_inputs(speed, distance, brake), **options))


def rule_outputs(speed, distance, brake, exact=False, **options):
    """rule_outputs(speed, distance, brake, exact=False, **options)

    Each rule's output, as a tuple (rule_1, rule_2), on the grid or (exact=True)
    at the values, as total_mui says; total_mui is their maximum. out= takes a
    pair of arrays.

    >>> fuzzy_brake.rule_outputs(24, 600, 4)
    (0.5, 0.25)
    """
    ufunc = ufuncs.rule_outputs_exact if _flag("exact", exact) else _on_grid(ufuncs.rule_outputs)
    rule_1, rule_2 = ufunc(*_inputs(speed, distance, brake), **options)
    return _scalar(rule_1), _scalar(rule_2)


def brake_level(speed, distance, method="centroid", **options):
    """brake_level(speed, distance, method="centroid", **options)

    The crisp brake level at a speed and a distance, as fuzzy_brake --crisp
    answers: the output set of both rules, B(x) = max(w1 * brake_4(x),
    w2 * brake_5(x)), turned into one level by the method: "centroid" (the centre
    of B's area), "bisector" (the level that halves B's area), "som" and "lom"
    (the smallest and the largest level where B is largest) or "mom" (their mean).
    NaN outside the ranges or where no rule fires. The options are a ufunc's, as
    for total_mui.

    >>> fuzzy_brake.brake_level(22, 650)
    4.127450980392157
    """
    if not isinstance(method, str):
        raise TypeError(f"method must be a str, not {type(method).__name__}")
    ufunc = getattr(ufuncs, "brake_level_" + method, None) if method in methods else None
    if ufunc is None:
        raise ValueError(f"unknown method '{method}' ({', '.join(methods)})")
    return _scalar(ufunc(*_inputs(speed, distance), **options))
