"""Call overhead seen from Python: a 6-vector round trip through bound functions, by value and by reference."""
import timeit

import numpy as np

import velkor  # noqa: F401  (registers the fixed-size conversions first)
import vexil_probe as probe

CASES = [
    ("echo_6x1(array) by value", "probe.echo_6x1(v)"),
    ("const_ref_6x1(array) by constant reference", "probe.const_ref_6x1(v)"),
    ("scale_6x1(array) by modifiable reference (view)", "probe.scale_6x1(v, 1.0)"),
    ("scale_6x6(C-ordered array) through a temporary", "probe.scale_6x6(m, 1.0)"),
]

if __name__ == "__main__":
    namespace = {"probe": probe, "v": np.arange(6.0), "m": np.ones((6, 6))}
    for label, statement in CASES:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:55s} {best * 1e9:8.0f} ns per call")
