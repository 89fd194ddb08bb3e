"""Regressors from Python: each regressor times the stacked dynamic parameters of the bodies gives back the
quantity it linearises (a body's force, the joint torques, the energies, the centre of mass); six of the seven
refuse mimic models; results are copies; foreign Data and bad indexes are refused."""
import numpy as np
import pytest

import velkor
from algorithm_models import MIMIC_MESSAGE, state


def parameters(model):
    return np.concatenate([model.inertias[i].toDynamicParameters() for i in range(1, model.njoints)])


@pytest.fixture(params=["manipulator", "humanoid", "humanoidRandom"])
def model(request):
    return {"manipulator": velkor.buildSampleModelManipulator, "humanoid": velkor.buildSampleModelHumanoid,
            "humanoidRandom": velkor.buildSampleModelHumanoidRandom}[request.param]()


def test_body_regressor_needs_no_model():
    for _ in range(5):
        inertia, v, a = velkor.Inertia.Random(), velkor.Motion.Random(), velkor.Motion.Random()
        Y = velkor.bodyRegressor(v, a)
        assert Y.shape == (6, 10)
        expected = inertia * a + v.cross(inertia * v)
        assert np.allclose(Y @ inertia.toDynamicParameters(), expected.vector, atol=1e-12)
    assert velkor.bodyRegressor(velocity=v, acceleration=a).shape == (6, 10)


def test_joint_and_frame_body_regressors_after_rnea(model):
    data = model.createData()
    q, v, a = state(model, 1)
    velkor.rnea(model, data, q, v, a)
    for i in range(1, model.njoints):
        inertia = model.inertias[i]
        Y = velkor.jointBodyRegressor(model, data, i)
        assert Y.shape == (6, 10)
        expected = inertia * data.a_gf[i] + data.v[i].cross(inertia * data.v[i])
        assert np.allclose(Y @ inertia.toDynamicParameters(), expected.vector, atol=1e-10)
    # a frame placed at the joint itself sees the joint's body regressor
    frame_id = model.addBodyFrame("probe", 1, velkor.SE3.Identity(), -1)
    data = model.createData()
    velkor.rnea(model, data, q, v, a)
    assert np.allclose(velkor.frameBodyRegressor(model=model, data=data, frame_id=frame_id),
                       velkor.jointBodyRegressor(model=model, data=data, joint_id=1), atol=1e-12)


def test_torque_and_energy_regressors(model):
    data = model.createData()
    q, v, a = state(model, 2)
    pi = parameters(model)
    Y = velkor.computeJointTorqueRegressor(model, data, q, v, a)
    assert Y.shape == (model.nv, 10 * (model.njoints - 1))
    assert np.allclose(Y @ pi, velkor.rnea(model, data, q, v, a) - model.armature * a, atol=1e-9)

    kinetic = velkor.computeKineticEnergyRegressor(model, data, q, v)
    assert kinetic.shape == (10 * (model.njoints - 1),)
    body_energies = sum(0.5 * data.v[i].dot(model.inertias[i] * data.v[i]) for i in range(1, model.njoints))
    assert kinetic @ pi == pytest.approx(body_energies, rel=1e-10, abs=1e-12)

    potential = velkor.computePotentialEnergyRegressor(model, data, q)
    g = model.gravity.linear
    mass = sum(model.inertias[i].mass for i in range(1, model.njoints))
    com = sum(model.inertias[i].mass * (data.oMi[i] * model.inertias[i].lever) for i in range(1, model.njoints)) / mass
    assert potential @ pi == pytest.approx(-mass * g.dot(com), rel=1e-10, abs=1e-12)

    static = velkor.computeStaticRegressor(model, data, q)
    assert static.shape == (3, 4 * (model.njoints - 1))
    pi4 = np.concatenate([pi[10 * k:10 * k + 4] for k in range(model.njoints - 1)])
    assert np.allclose(static @ pi4, com, atol=1e-12)


def test_results_are_copies():
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q, v, a = state(model, 3)
    Y = velkor.computeJointTorqueRegressor(model, data, q, v, a)
    kept = Y.copy()
    velkor.computeJointTorqueRegressor(model, data, q, 2 * v, a)
    assert np.array_equal(Y, kept)
    assert not np.array_equal(Y, data.jointTorqueRegressor)
    body = velkor.jointBodyRegressor(model, data, 2)
    body[:] = 0
    assert not np.array_equal(velkor.jointBodyRegressor(model, data, 2), body)


def test_mimic_models_refused_by_six(raises_exactly):
    model = velkor.buildSampleModelManipulator(True)
    data = model.createData()
    q, v, a = state(model, 4)
    before = data.jointTorqueRegressor.copy()
    calls = [lambda: velkor.computeStaticRegressor(model, data, q),
             lambda: velkor.jointBodyRegressor(model, data, 1),
             lambda: velkor.frameBodyRegressor(model, data, 1),
             lambda: velkor.computeJointTorqueRegressor(model, data, q, v, a),
             lambda: velkor.computeKineticEnergyRegressor(model, data, q, v),
             lambda: velkor.computePotentialEnergyRegressor(model, data, q)]
    for call in calls:
        with raises_exactly(RuntimeError, MIMIC_MESSAGE):
            call()
    assert np.array_equal(data.jointTorqueRegressor, before)
    assert velkor.bodyRegressor(velkor.Motion.Random(), velkor.Motion.Random()).shape == (6, 10)


def test_bad_arguments():
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    q, v, a = state(model)
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.computeJointTorqueRegressor(model, data, q, v[:-1], a)
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.computePotentialEnergyRegressor(model, data, q[:-1])
    with pytest.raises(ValueError):
        velkor.jointBodyRegressor(model, data, model.njoints)
    with pytest.raises(ValueError):
        velkor.frameBodyRegressor(model, data, model.nframes)
    other = velkor.buildSampleModelManipulator().createData()
    for call in (lambda: velkor.computeStaticRegressor(model, other, q),
                 lambda: velkor.computeKineticEnergyRegressor(model, other, q, v),
                 lambda: velkor.jointBodyRegressor(model, other, 1)):
        with pytest.raises(ValueError):
            call()
