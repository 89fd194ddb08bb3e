"""Call overhead of the rotation classes and of rpy from Python."""
import timeit

import numpy as np

import velkor

CASES = [
    ("Quaternion * Quaternion", "q1 * q2"),
    ("Quaternion * 3-vector", "q1 * v"),
    ("rpy.rpyToMatrix(r, p, y)", "rpy.rpyToMatrix(0.1, 0.2, 0.3)"),
    ("rpy.rpyToMatrix(array)", "rpy.rpyToMatrix(angles)"),
    ("rpy.matrixToRpy(R)", "rpy.matrixToRpy(R)"),
]

if __name__ == "__main__":
    q1 = velkor.Quaternion(velkor.AngleAxis(0.3, np.array([0.0, 0.6, 0.8])))
    q2 = velkor.Quaternion(np.array([0.1, 0.2, 0.3, 0.9]))
    namespace = {
        "q1": q1,
        "q2": q2,
        "v": np.array([1.0, 2.0, 3.0]),
        "rpy": velkor.rpy,
        "angles": np.array([0.1, 0.2, 0.3]),
        "R": velkor.rpy.rpyToMatrix(0.1, 0.2, 0.3),
    }
    for label, statement in CASES:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:55s} {best * 1e9:8.0f} ns per call")
