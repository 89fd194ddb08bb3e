"""Cost of the dynamics algorithms seen from Python on the sample humanoid (free flyer) and manipulator, one
Data reused across calls: the library's time plus the argument conversions and the copy of the result."""
import timeit

import numpy as np

import velkor


def state(model, seed=3):
    rng = np.random.default_rng(seed)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    return {"model": model, "data": model.createData(), "q": q, "v": rng.uniform(-1, 1, model.nv),
            "a": rng.uniform(-1, 1, model.nv), "tau": rng.uniform(-1, 1, model.nv),
            "fext": [velkor.Force.Random() for _ in range(model.njoints)]}


# (label, statement) per algorithm; each runs on every model below. Other algorithms add their rows here.
CASES = [
    ("rnea(model, data, q, v, a)", "velkor.rnea(model, data, q, v, a)"),
    ("rnea(model, data, q, v, a, fext)", "velkor.rnea(model, data, q, v, a, fext)"),
    ("nonLinearEffects(model, data, q, v)", "velkor.nonLinearEffects(model, data, q, v)"),
    ("computeGeneralizedGravity(model, data, q)", "velkor.computeGeneralizedGravity(model, data, q)"),
    ("computeCoriolisMatrix(model, data, q, v)", "velkor.computeCoriolisMatrix(model, data, q, v)"),
    ("computeJointTorqueRegressor(model, data, q, v, a)", "velkor.computeJointTorqueRegressor(model, data, q, v, a)"),
    # -- rows of the other dynamics algorithms go below this line --
    ("aba(model, data, q, v, tau)", "velkor.aba(model, data, q, v, tau)"),
    ("aba(model, data, q, v, tau, WORLD)", "velkor.aba(model, data, q, v, tau, velkor.Convention.WORLD)"),
    ("aba(model, data, q, v, tau, fext)", "velkor.aba(model, data, q, v, tau, fext)"),
    ("computeMinverse(model, data, q)", "velkor.computeMinverse(model, data, q)"),
    ("computeMinverse(model, data)", "velkor.computeMinverse(model, data)"),
    ("crba(model, data, q)", "velkor.crba(model, data, q)"),
    ("crba(model, data, q, WORLD)", "velkor.crba(model, data, q, velkor.Convention.WORLD)"),
    ("cholesky.decompose(model, data) after crba", "velkor.cholesky.decompose(model, data)"),
    ("cholesky.solve(model, data, v)", "velkor.cholesky.solve(model, data, v)"),
    ("cholesky.computeMinv(model, data)", "velkor.cholesky.computeMinv(model, data)"),
]

MODELS = [
    ("humanoid", velkor.buildSampleModelHumanoid),
    ("manipulator", velkor.buildSampleModelManipulator),
]

if __name__ == "__main__":
    for model_name, build in MODELS:
        namespace = dict(state(build()), velkor=velkor)
        for label, statement in CASES:
            timer = timeit.Timer(statement, globals=namespace)
            number, _ = timer.autorange()
            best = min(timer.repeat(repeat=5, number=number)) / number
            print(f"{model_name:12s} {label:55s} {best * 1e6:8.2f} us per call")
