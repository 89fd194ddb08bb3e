"""Cost of the configuration-space functions seen from Python, on the sample humanoid and manipulator."""
import timeit

import numpy as np

import velkor


def cases_for(label, model):
    lower = -np.ones(model.nq)
    namespace = {
        "velkor": velkor, "model": model, "ARG0": velkor.ArgumentPosition.ARG0,
        "q0": velkor.randomConfiguration(model, lower, -lower),
        "q1": velkor.randomConfiguration(model, lower, -lower),
        "v": np.random.uniform(-1, 1, model.nv),
    }
    statements = [
        "velkor.integrate(model, q0, v)",
        "velkor.difference(model, q0, q1)",
        "velkor.dIntegrate(model, q0, v, ARG0)",
        "velkor.dIntegrate(model, q0, v)",
        "velkor.dDifference(model, q0, q1, ARG0)",
        "velkor.interpolate(model, q0, q1, 0.5)",
        "velkor.distance(model, q0, q1)",
        "velkor.normalize(model, q0)",
    ]
    for statement in statements:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:12s} {statement[7:]:45s} {best * 1e9:8.0f} ns per call")


if __name__ == "__main__":
    cases_for("humanoid", velkor.buildSampleModelHumanoid())
    cases_for("manipulator", velkor.buildSampleModelManipulator())
