"""Calls every public callable of the two extension modules with bad arguments.

Run as a script: ``sweep_calls.py FIRST LAST PROGRESS_FILE [keywords]`` calls the targets [FIRST, LAST) of
`targets()`, with positional arguments, or with keyword arguments only when the fourth argument is
"keywords". Before each call it writes what it is about to call into PROGRESS_FILE, so that a parent that
sees this process die by a signal can name the call. Python exceptions are the expected outcome and are only
counted. At the end it prints one line: "SWEEP", the number of calls, then the calls that broke the C API's
rules (a SystemError: a result returned with an error set, or an error set without a result).
"""
import builtins
import gc
import math
import os
import re
import sys

import numpy as np

MODULES = ("velkor_pywrap_default", "ostrel_pywrap")

# Attributes every class has from Python itself, not from the bindings.
SKIPPED_MEMBERS = {"__class__", "__dict__", "__doc__", "__module__", "__weakref__", "__instance_size__",
                   "__slots__", "__new__", "__init_subclass__", "__subclasshook__", "__getattribute__",
                   "__setattr__", "__delattr__", "__dir__", "__sizeof__", "__format__", "__reduce_ex__"}

# A huge size aborts in the sanitizer's allocator where the plain build raises MemoryError.
UNDER_SANITIZER = "libasan" in os.environ.get("LD_PRELOAD", "")


def bad_values():
    """(name, value) pairs, made anew for each call so that a call that writes into an array changes nothing
    for the next one."""
    values = [
        ("None", None),
        ("-1", -1),
        ("-2**62", -(2**62)),
        ("2**64", 2**64),
        ("nan", math.nan),
        ("'x'", "x"),
        ("[]", []),
        ("empty array", np.empty(0)),
        ("array (2, 3, 5)", np.zeros((2, 3, 5))),
        ("array (4,)", np.zeros(4)),
        ("array (5, 2)", np.zeros((5, 2))),
        ("nan array (3,)", np.full(3, math.nan)),
        ("nan array (3, 3)", np.full((3, 3), math.nan)),
        ("int array (6,)", np.arange(6)),
    ]
    if not UNDER_SANITIZER:
        values.append(("2**62", 2**62))
    return values


def is_binding(obj):
    """A function or class that the bindings made (not a Python builtin inherited by every class)."""
    return type(obj).__module__ == "Boost.Python" or type(obj).__name__ == "builtin_function_or_method"


def targets():
    """Sorted (kind, path) of every public callable of both modules: module functions, classes, their
    methods and properties, enums. A path is a tuple of attribute names from the module."""
    import velkor  # noqa: F401  (loads both modules the way users do)

    found = set()
    seen = set()

    def visit_module(module, path):
        if id(module) in seen:
            return
        seen.add(id(module))
        for name in sorted(vars(module)):
            if name.startswith("__"):
                continue
            value = getattr(module, name)
            if isinstance(value, type(sys)):
                if value.__name__.startswith(MODULES):
                    visit_module(value, path + (name,))
            elif isinstance(value, type):
                visit_class(value, path + (name,))
            elif callable(value) and is_binding(value):
                found.add(("function", path + (name,)))

    def visit_class(cls, path):
        if id(cls) in seen or cls.__module__ == "builtins" or cls.__module__.startswith("numpy"):
            return
        seen.add(id(cls))
        if issubclass(cls, int):
            found.add(("enum", path))
            return
        found.add(("class", path))
        for name, member in sorted(vars(cls).items()):
            if name in SKIPPED_MEMBERS:
                continue
            if isinstance(member, property):
                found.add(("property", path + (name,)))
            elif isinstance(member, type):
                visit_class(member, path + (name,))
            elif isinstance(member, staticmethod) or callable(member):
                found.add(("method", path + (name,)))

    for module_name in MODULES:
        visit_module(sys.modules[module_name], (module_name,))
    return sorted(found)


def resolve(path):
    obj = sys.modules[path[0]]
    for name in path[1:]:
        obj = getattr(obj, name)
    return obj


# One signature line of a binding's docstring, "name( (Type)first, (Type)second [, (Type)third=3]) -> Result",
# and its parameters, each a type name and a keyword (optional ones with "=" and their default after it).
SIGNATURE = re.compile(r"^\s*\w+\((.*)\) -> ", re.M)
PARAMETER = re.compile(r"\(([\w.]+)\)(\w+)(=?)")


def keyword_signatures(function):
    """The parameter lists of every signature that a callable's docstring shows: (type name, keyword,
    optional) triples, `self` (or the name its signature gives it) included."""
    doc = getattr(function, "__doc__", None)
    if not isinstance(doc, str):
        return []
    return [[(kind, name, bool(optional)) for kind, name, optional in PARAMETER.findall(line)]
            for line in SIGNATURE.findall(doc)]


def keyword_sets(function, default_of, skip_first=False, signatures=None):
    """Keyword-only argument sets for each signature of `function` (or the given ones): every keyword set to
    None, to -1, and to a default instance of the parameter's type; once with every parameter and once with
    the required ones only. With skip_first, the first parameter is left out (the `self` that a call through
    a class or an instance supplies)."""
    for parameters in keyword_signatures(function) if signatures is None else signatures:
        parameters = parameters[1:] if skip_first else parameters
        subsets = [parameters, [p for p in parameters if not p[2]]]
        for subset in subsets[:1] if subsets[0] == subsets[1] else subsets:
            names = ", ".join(name for _, name, _ in subset)
            for value_name, value in (("None", lambda kind: None), ("-1", lambda kind: -1),
                                      ("default", default_of)):
                yield (f"({names} = {value_name})",
                       lambda s=subset, v=value: {name: v(kind) for kind, name, _ in s})


def argument_sets(extra_heads=()):
    """Argument tuples: none, then one, two and three copies of each bad value, then each head (valid
    leading arguments such as a model and its data) followed by one or two bad values."""
    yield "()", lambda: ()
    for count in (1, 2, 3):
        for index, (name, _) in enumerate(bad_values()):
            yield "(" + ", ".join([name] * count) + ")", (lambda i=index, n=count: (bad_values()[i][1],) * n)
    for head_name, head in extra_heads:
        for count in (1, 2):
            for index, (name, _) in enumerate(bad_values()):
                yield (f"({head_name}, " + ", ".join([name] * count) + ")",
                       (lambda h=head, i=index, n=count: h() + (bad_values()[i][1],) * n))


class Sweep:
    def __init__(self, progress_path):
        self.progress = os.open(progress_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        self.calls = 0
        self.broken = []
        self.classes = None

    def call(self, description, function, *args, **kwargs):
        os.write(self.progress, (description + "\n").encode())
        self.calls += 1
        try:
            function(*args, **kwargs)
        except SystemError as error:
            self.broken.append(f"{description}: {error}")
        except Exception:
            pass

    def default_of(self, type_name):
        """A new default instance of the type that a signature names (a class of the modules or a builtin),
        None when there is no such type or it has no default constructor."""
        if self.classes is None:
            self.classes = {}
            for kind, path in targets():
                if kind == "class":
                    self.classes.setdefault(path[-1], resolve(path))
        cls = self.classes.get(type_name) or {"numpy.ndarray": np.ndarray}.get(type_name)
        if cls is None and isinstance(getattr(builtins, type_name, None), type):
            cls = getattr(builtins, type_name)
        if cls is np.ndarray:
            return np.zeros(3)
        return self.default_instance(cls) if cls is not None and cls is not object else None

    def run_keywords(self, kind, path):
        """Calls with keyword arguments only, named after the target's signatures."""
        label = ".".join(path[1:])
        target = resolve(path)
        if kind in ("function", "method"):
            member = vars(resolve(path[:-1])).get(path[-1]) if kind == "method" else target
            if isinstance(member, (staticmethod, classmethod)):
                member = member.__func__
            for text, make in keyword_sets(member, self.default_of):
                self.call(f"{label}{text}", lambda: target(**make()))
            instance = self.default_instance(resolve(path[:-1])) if kind == "method" else None
            if instance is not None and not isinstance(vars(resolve(path[:-1]))[path[-1]], staticmethod):
                for text, make in keyword_sets(member, self.default_of, skip_first=True):
                    self.call(f"instance.{path[-1]}{text}", lambda: getattr(instance, path[-1])(**make()))
        elif kind == "class":
            init = vars(target).get("__init__")
            for text, make in keyword_sets(init, self.default_of, skip_first=True):
                self.call(f"{label}{text}", lambda: target(**make()))
            for text, make in keyword_sets(init, self.default_of):
                self.call(f"{label}.__init__{text}", lambda: target.__init__(**make()))
        elif kind == "property":
            owner = path[-2]
            member = vars(resolve(path[:-1]))[path[-1]]
            # Accessors show no signature: they are called with the names Boost.Python would give them.
            for accessor_name, names in (("fget", [(owner, "arg1", False)]),
                                         ("fset", [(owner, "arg1", False), ("object", "arg2", False)])):
                accessor = getattr(member, accessor_name)
                if accessor is None:
                    continue
                signatures = keyword_signatures(accessor) or [names]
                for text, make in keyword_sets(accessor, self.default_of, signatures=signatures):
                    self.call(f"{label}.{accessor_name}{text}", lambda: accessor(**make()))

    def run(self, kind, path):
        import velkor

        model = velkor.buildSampleModelManipulator()
        data = model.createData()
        heads = [("model", lambda: (model,)), ("model, data", lambda: (model, data))]
        label = ".".join(path[1:])
        target = resolve(path)
        if kind == "function":
            for text, make in argument_sets(heads):
                self.call(f"{label}{text}", lambda: target(*make()))
        elif kind == "enum":
            for text, make in argument_sets():
                self.call(f"{label}{text}", lambda: target(*make()))
            for raw in (b"\xff" * 16, b"\x01" * 9, b"\x7f\xff\xff\xff\xff"):
                for order in ("little", "big"):
                    self.call(f"{label}.from_bytes({raw!r}, {order!r})", target.from_bytes, raw, order)
            self.call(f"{label}.__new__({label}, 2**62)", lambda: target.__new__(target, 2**62))
        elif kind == "class":
            for text, make in argument_sets():
                self.call(f"{label}{text}", lambda: target(*make()))
                self.call(f"{label}.__init__{text}", lambda: target.__init__(*make()))
            self.call(f"{label}.__init__(model)", target.__init__, model)
            self.call(f"{label}.__init__(object())", target.__init__, object())
        else:
            cls, name = resolve(path[:-1]), path[-1]
            instance = self.default_instance(cls)
            if kind == "property":
                member = vars(cls)[name]
                for value_name, value in bad_values():
                    if member.fget is not None:
                        self.call(f"{label}.fget({value_name})", member.fget, value)
                    if member.fset is not None:
                        self.call(f"{label}.fset({value_name}, {value_name})", member.fset, value, value)
                        if instance is not None:
                            self.call(f"{label} = {value_name}", setattr, instance, name, value)
                if instance is not None:
                    self.call(f"{label} (get)", getattr, instance, name)
            else:
                for text, make in argument_sets():
                    self.call(f"{label}{text}", lambda: getattr(cls, name)(*make()))
                if instance is not None:
                    for text, make in argument_sets():
                        self.call(f"instance.{name}{text}", lambda: getattr(instance, name)(*make()))

    def default_instance(self, cls):
        try:
            return cls()
        except Exception:
            return None


def main():
    first, last, progress_path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    keywords = sys.argv[4:] == ["keywords"]
    sweep = Sweep(progress_path)
    for index, (kind, path) in enumerate(targets()[first:last]):
        (sweep.run_keywords if keywords else sweep.run)(kind, path)
        if index % 40 == 39:
            os.write(sweep.progress, b"garbage collection after the calls above\n")
            gc.collect()
    os.write(sweep.progress, b"garbage collection at the end\n")
    gc.collect()
    print("SWEEP", sweep.calls, repr(sweep.broken))


if __name__ == "__main__":
    main()
