"""Call cost of the spatial algebra seen from Python (target: under 1 us per call)."""
import timeit

import numpy as np

import velkor

CASES = [
    ("Motion + Motion", "m + n"),
    ("Inertia * Motion", "I * m"),
    ("Force + Force", "f + g"),
    ("Motion ^ Force", "m ^ f"),
    ("Inertia.vtiv(Motion)", "I.vtiv(m)"),
    ("Motion.linear (view)", "m.linear"),
    ("Motion(6-vector)", "Motion(x)"),
]

if __name__ == "__main__":
    namespace = {
        "m": velkor.Motion.Random(), "n": velkor.Motion.Random(), "f": velkor.Force.Random(),
        "g": velkor.Force.Random(), "I": velkor.Inertia.Random(), "Motion": velkor.Motion, "x": np.arange(6.0),
    }
    for label, statement in CASES:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:40s} {best * 1e9:8.0f} ns per call")
