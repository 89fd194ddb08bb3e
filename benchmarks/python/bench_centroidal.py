"""Cost seen from Python of the centre-of-mass Jacobians, the centroidal map and computeAllTerms on the sample
humanoid and manipulator (argument conversion, the algorithm and the copy of the result)."""
import timeit

import numpy as np

import velkor


def namespace_for(model, seed=0):
    rng = np.random.default_rng(seed)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    data = model.createData()
    velkor.forwardKinematics(model, data, q)
    return {"velkor": velkor, "model": model, "data": data, "q": q, "v": rng.uniform(-1, 1, model.nv)}


if __name__ == "__main__":
    statements = [
        ("jacobianCenterOfMass(model, data, q)", "velkor.jacobianCenterOfMass(model, data, q)"),
        ("jacobianCenterOfMass(model, data)", "velkor.jacobianCenterOfMass(model, data)"),
        ("ccrba(model, data, q, v)", "velkor.ccrba(model, data, q, v)"),
        ("dccrba(model, data, q, v)", "velkor.dccrba(model, data, q, v)"),
        ("computeAllTerms(model, data, q, v)", "velkor.computeAllTerms(model, data, q, v)"),
    ]
    for name, model in (("humanoid", velkor.buildSampleModelHumanoid()),
                        ("manipulator", velkor.buildSampleModelManipulator())):
        namespace = namespace_for(model)
        for label, statement in statements:
            timer = timeit.Timer(statement, globals=namespace)
            number, _ = timer.autorange()
            best = min(timer.repeat(repeat=5, number=number)) / number
            print(f"{name:12s} {label:40s} {best * 1e9:8.0f} ns per call")
