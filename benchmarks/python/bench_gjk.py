"""Call overhead of the GJK solver from Python: one evaluate on a placed box and capsule, and a support."""
import timeit

import numpy as np

import dornquib as col

if __name__ == "__main__":
    md = col.MinkowskiDiff()
    rotation = np.array([[1.0, 0, 0], [0, 0, -1], [0, 1, 0]])
    md.set(col.Box(1.0, 2.0, 0.5), col.Capsule(0.2, 1.0), col.Transform3s(),
           col.Transform3s(rotation, np.array([1.0, 0.3, 0.0])), False)
    gjk = col.GJK(128, 1e-10)
    guess, hint, direction = np.array([1.0, 0, 0]), [0, 0], np.array([0.3, -0.2, 1.0])
    cases = [("GJK.evaluate (box, capsule)", lambda: gjk.evaluate(md, guess, hint)),
             ("MinkowskiDiff.support0", lambda: md.support0(direction, 0, True))]
    for name, call in cases:
        n = 20000
        best = min(timeit.repeat(call, number=n, repeat=5)) / n
        print(f"{name:32} {best * 1e6:8.3f} us")
