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


class RuleBaseError(ValueError):
    """A rule file that cannot be read or holds errors: every error found (up to 20), each as
    the program prints it, "path:line:column: message". .errors lists them as (line, column,
    message), line 0 for the file as a whole; .line, .column and .message are the first's."""

    def __init__(self, path, errors):
        self.path = path
        self.errors = [tuple(error) for error in errors]
        self.line, self.column, self.message = self.errors[0] if self.errors else (0, 0, "")
        super().__init__("\n".join(f"{path}:{line}:{column}: {message}" if line else
                                   f"{path}: {message}" for line, column, message in self.errors))


def _read(reading, path):
    if isinstance(reading, list):
        raise RuleBaseError(path, reading)
    return reading


class RuleBase:
    """A rule base read from a rule file in the Fuzzy Control Language (IEC 61131-7), or the
    built-in one, evaluated exactly, as fuzzy_brake --rules evaluates it.

    RuleBase(text) reads the text of a rule file; RuleBase.from_file(path) a file;
    RuleBase.builtin() is the built-in rule base. A bad file raises RuleBaseError.
    .inputs and .outputs name the variables, in declaration order.

    >>> tipper = fuzzy_brake.RuleBase.from_file("examples/tipper.fcl")  # doctest: +SKIP
    >>> tipper.crisp(3, 8)                                               # doctest: +SKIP
    16.612903225806452
    """

    def __init__(self, text):
        if not isinstance(text, str):
            raise TypeError(f"a rule file's text must be a str, not {type(text).__name__}")
        self._set(_read(_read_rule_text(text), "<string>"))

    def _set(self, base):
        self._base = base
        self._inputs = [tuple(v) for v in base.inputs]
        self._outputs = [tuple(o) for o in base.outputs]
        self._ufuncs = {}
        return self

    @classmethod
    def from_file(cls, path):
        """The rule base in the file at path (a str or an os.PathLike)."""
        path = __import__("os").fspath(path)
        return cls.__new__(cls)._set(_read(_read_rule_file(path), path))

    @classmethod
    def builtin(cls):
        """The built-in rule base: speed and distance in, brake out, its centroid."""
        return cls.__new__(cls)._set(_builtin_rule_base())

    @property
    def inputs(self):
        """The inputs' names, in declaration order."""
        return tuple(v[0] for v in self._inputs)

    @property
    def outputs(self):
        """The outputs' names, in declaration order."""
        return tuple(o[0][0] for o in self._outputs)

    def __repr__(self):
        def shown(variable):
            name, _, low, high, terms = variable
            return f"{name} {low:g}..{high:g} ({len(terms)} terms)"
        inputs = ", ".join(shown(v) for v in self._inputs)
        outputs = ", ".join(f"{shown(o[0])} by {o[1]}" for o in self._outputs)
        return f"<fuzzy_brake.RuleBase inputs: {inputs}; outputs: {outputs}>"

    def _ufunc(self, crisp, method):
        key = (crisp, method)
        if key not in self._ufuncs:
            self._ufuncs[key] = self._base.ufunc(crisp, method or "", "crisp" if crisp else
                                                 "total_mui")
        return self._ufuncs[key]

    def _values(self, names, values, options):
        # By position, or by name (without regard to case), not both.
        named = {key: options.pop(key) for key in list(options)
                 if key.lower() in (n.lower() for n in names)}
        if named and values:
            raise TypeError("give the values by position or by name, not both")
        if named:
            by_name = {key.lower(): value for key, value in named.items()}
            missing = [n for n in names if n.lower() not in by_name]
            if missing:
                raise TypeError(f"missing {', '.join(missing)}")
            values = tuple(by_name[n.lower()] for n in names)
        if len(values) != len(names):
            raise TypeError(f"expected {len(names)} values ({', '.join(names)}), got "
                            f"{len(values)}")
        return _with_series_alike(_checked(list(names), *values))

    def _result(self, results):
        if len(self._outputs) == 1:
            return _scalar(results)
        return {o[0][0]: _scalar(r) for o, r in zip(self._outputs, results)}

    def crisp(self, *values, method=None, **options):
        """crisp(*inputs, method=None, **options)

        Each output's crisp value at the inputs (by position, or by name: crisp(service=3,
        food=8)), by the file's METHOD or by method ("centroid", "bisector", "mom", "som",
        "lom" or "cogs"): an array (a float for numbers) where there is one output, else a
        dict of them by output name; NaN where there is none (outside a range, or no rule
        fires and no DEFAULT). The options are a ufunc's: out=, where=, dtype=, ..."""
        if method is not None and not isinstance(method, str):
            raise TypeError(f"method must be a str, not {type(method).__name__}")
        names = self.inputs
        arguments = self._values(names, values, options)
        return self._result(self._ufunc(True, method)(*arguments, **options))

    def total_mui(self, *values, **options):
        """total_mui(*inputs_and_output_values, **options)

        The degree of each output's set at its value: the inputs, then each output's value,
        by position or by name. The result as crisp gives it; NaN outside a range."""
        names = self.inputs + self.outputs
        arguments = self._values(names, values, options)
        return self._result(self._ufunc(False, None)(*arguments, **options))
