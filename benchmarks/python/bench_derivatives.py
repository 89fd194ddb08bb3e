"""Cost of the analytic derivatives seen from Python on the sample humanoid (free flyer), one Data reused
across calls: the library's time plus the argument conversions and the result (views into Data for the RNEA
and ABA derivatives, new arrays for the getters)."""
import timeit

import numpy as np

import velkor

CASES = [
    ("computeRNEADerivatives(model, data, q, v, a)", "velkor.computeRNEADerivatives(model, data, q, v, a)"),
    ("computeABADerivatives(model, data, q, v, tau)", "velkor.computeABADerivatives(model, data, q, v, tau)"),
    ("computeForwardKinematicsDerivatives(model, data, q, v, a)",
     "velkor.computeForwardKinematicsDerivatives(model, data, q, v, a)"),
    ("getFrameVelocityDerivatives(model, data, f, LOCAL)",
     "velkor.getFrameVelocityDerivatives(model, data, f, velkor.ReferenceFrame.LOCAL)"),
    ("getFrameAccelerationDerivatives(model, data, f, LOCAL)",
     "velkor.getFrameAccelerationDerivatives(model, data, f, velkor.ReferenceFrame.LOCAL)"),
    ("computeCentroidalDynamicsDerivatives(model, data, q, v, a)",
     "velkor.computeCentroidalDynamicsDerivatives(model, data, q, v, a)"),
]

if __name__ == "__main__":
    model = velkor.buildSampleModelHumanoid()
    rng = np.random.default_rng(3)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    namespace = {"velkor": velkor, "model": model, "data": model.createData(), "q": q,
                 "v": rng.uniform(-1, 1, model.nv), "a": rng.uniform(-1, 1, model.nv),
                 "tau": rng.uniform(-1, 1, model.nv), "f": model.nframes - 1}
    velkor.computeForwardKinematicsDerivatives(model, namespace["data"], q, namespace["v"], namespace["a"])
    for label, statement in CASES:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{'humanoid':12s} {label:60s} {best * 1e6:8.2f} us per call")
