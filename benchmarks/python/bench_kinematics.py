"""Cost of the kinematic algorithms seen from Python on the sample humanoid: forward kinematics at the three
levels and the joint Jacobians. Compare with bench-kinematics (the same calls in C++) for the call overhead."""
import timeit

import numpy as np

import velkor

if __name__ == "__main__":
    model = velkor.buildSampleModelHumanoid()
    rng = np.random.default_rng(3)
    namespace = {
        "velkor": velkor, "model": model, "data": model.createData(),
        "q": velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq)),
        "v": rng.uniform(-1, 1, model.nv), "a": rng.uniform(-1, 1, model.nv), "LOCAL": velkor.ReferenceFrame.LOCAL,
    }
    cases = [
        ("forwardKinematics(model, data, q)", "velkor.forwardKinematics(model, data, q)"),
        ("forwardKinematics(model, data, q, v)", "velkor.forwardKinematics(model, data, q, v)"),
        ("forwardKinematics(model, data, q, v, a)", "velkor.forwardKinematics(model, data, q, v, a)"),
        ("computeJointJacobians(model, data, q)", "velkor.computeJointJacobians(model, data, q)"),
        ("computeJointJacobiansTimeVariation(q, v)", "velkor.computeJointJacobiansTimeVariation(model, data, q, v)"),
        ("getJointJacobian(model, data, 5, LOCAL)", "velkor.getJointJacobian(model, data, 5, LOCAL)"),
        ("getVelocity(model, data, 5)", "velkor.getVelocity(model, data, 5)"),
    ]
    for label, statement in cases:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:45s} {best * 1e9:8.0f} ns per call")
