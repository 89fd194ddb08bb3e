"""Call overhead of placements and exponential maps from Python (target: under 1 us per call)."""
import timeit

import numpy as np

import velkor

CASES = [
    ("SE3 * SE3 (composition)", "M1 * M2"),
    ("SE3.act(Motion)", "M1.act(m)"),
    ("SE3 * 3-vector", "M1 * x"),
    ("SE3.inverse()", "M1.inverse()"),
    ("log6(SE3)", "log6(M1)"),
    ("exp6(Motion)", "exp6(m)"),
    ("exp6(6-vector)", "exp6(nu)"),
    ("log3(R)", "log3(R)"),
    ("exp3(w)", "exp3(w)"),
    ("SE3.rotation (view)", "M1.rotation"),
]

if __name__ == "__main__":
    namespace = {
        "M1": velkor.SE3.Random(),
        "M2": velkor.SE3.Random(),
        "m": velkor.Motion(np.array([0.1, 0.2, 0.3]), np.array([0.4, -0.5, 0.6])),
        "nu": np.array([0.1, 0.2, 0.3, 0.4, -0.5, 0.6]),
        "x": np.array([1.0, 2.0, 3.0]),
        "w": np.array([0.4, -0.5, 0.6]),
        "R": velkor.exp3(np.array([0.4, -0.5, 0.6])),
        "log6": velkor.log6,
        "exp6": velkor.exp6,
        "log3": velkor.log3,
        "exp3": velkor.exp3,
    }
    for label, statement in CASES:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:55s} {best * 1e9:8.0f} ns per call")
