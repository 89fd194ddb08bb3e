"""Forward kinematics from Python: the three forwardKinematics overloads, updateGlobalPlacements and the joint
velocity and acceleration readers in each reference frame. Overloads and keywords, the LOCAL default, models
with mimic joints accepted, wrong sizes, bad joint indexes and foreign Data refused with ValueError, and the
velocities against finite differences of the placements."""
import numpy as np
import pytest

import velkor
from velkor import SE3
from algorithm_models import state, models

RF = velkor.ReferenceFrame

MODELS = models("manipulator", "manipulator mimic", "humanoid", "humanoidRandom mimic")


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


def test_overloads_fill_placements_velocities_and_accelerations(model):
    q, v, a = state(model)
    d1, d2, d3 = model.createData(), model.createData(), model.createData()
    assert velkor.forwardKinematics(model, d1, q) is None
    velkor.forwardKinematics(model, d2, q, v)
    velkor.forwardKinematics(model=model, data=d3, q=q, v=v, a=a)
    for i in range(1, model.njoints):
        assert d1.oMi[i].isApprox(d1.oMi[model.parents[i]] * d1.liMi[i])
        assert d2.oMi[i].isApprox(d1.oMi[i]) and d3.oMi[i].isApprox(d1.oMi[i])
        assert d3.v[i].isApprox(d2.v[i])
        assert velkor.getVelocity(model, d2, i).isApprox(d2.v[i])
        assert velkor.getAcceleration(model, d3, i).isApprox(d3.a[i])


def test_readers_in_each_reference_frame(model):
    q, v, a = state(model, 1)
    data = model.createData()
    velkor.forwardKinematics(model, data, q, v, a)
    for i in range(1, model.njoints):
        M = data.oMi[i]
        local = velkor.getVelocity(model, data, i, RF.LOCAL)
        assert velkor.getVelocity(model, data, i).isApprox(local)
        assert velkor.getVelocity(model, data, joint_id=i, reference_frame=RF.WORLD).isApprox(M.act(local))
        aligned = velkor.getVelocity(model, data, i, RF.LOCAL_WORLD_ALIGNED)
        assert np.allclose(aligned.linear, M.rotation @ local.linear)
        assert np.allclose(aligned.angular, M.rotation @ local.angular)
        acc = velkor.getAcceleration(model, data, i)
        assert velkor.getAcceleration(model, data, i, RF.WORLD).isApprox(M.act(acc))
        classical = velkor.getClassicalAcceleration(model, data, i)
        assert np.allclose(classical.linear, acc.linear + np.cross(local.angular, local.linear))
        assert np.allclose(classical.angular, acc.angular)


def test_velocities_are_the_derivatives_of_the_placements(model):
    q, v, _ = state(model, 2)
    data, moved = model.createData(), model.createData()
    velkor.forwardKinematics(model, data, q, v)
    eps = 1e-6

    def placements(t):
        velkor.forwardKinematics(model, moved, velkor.integrate(model, q, t * v))
        return [SE3(M) for M in moved.oMi]

    plus, minus = placements(eps), placements(-eps)
    for i in range(1, model.njoints):
        expected = (velkor.log6(plus[i] * data.oMi[i].inverse()).vector
                    - velkor.log6(minus[i] * data.oMi[i].inverse()).vector) / (2 * eps)
        assert np.allclose(velkor.getVelocity(model, data, i, RF.WORLD).vector, expected, atol=1e-6)


def test_global_placements_follow_the_relative_ones():
    model = velkor.buildSampleModelHumanoidRandom()
    data = model.createData()
    velkor.forwardKinematics(model, data, state(model)[0])
    moved = SE3.Random()
    data.liMi[1] = moved
    assert velkor.updateGlobalPlacements(model, data) is None
    assert data.oMi[1].isApprox(moved)
    for i in range(2, model.njoints):
        assert data.oMi[i].isApprox(data.oMi[model.parents[i]] * data.liMi[i])


def test_bad_input_is_refused(argument_error):
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q, v, a = state(model)
    with pytest.raises(ValueError, match="wrong argument size: expected 6, got 7"):
        velkor.forwardKinematics(model, data, np.zeros(model.nq + 1))
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.forwardKinematics(model, data, q, v, np.zeros(2))
    for reader in (velkor.getVelocity, velkor.getAcceleration, velkor.getClassicalAcceleration):
        with pytest.raises(ValueError, match="joint_id < njoints"):
            reader(model, data, model.njoints)
    foreign = velkor.buildSampleModelHumanoid().createData()
    with pytest.raises(ValueError):
        velkor.forwardKinematics(model, foreign, q)
    with pytest.raises(ValueError):
        velkor.getVelocity(model, foreign, 1)
    with argument_error():
        velkor.forwardKinematics(model, model, q)
    with argument_error():
        velkor.getVelocity(model, data, 1, 0)


def words(text):
    return " ".join(text.split())


def test_docstrings():
    assert velkor.forwardKinematics.__doc__.count("Compute the global placements") == 3
    assert words("Returns the \"classical\" acceleration of the joint expressed in the coordinate system given by "
                 "reference_frame.\nforwardKinematics(model,data,q,v,a) should be called first to compute the "
                 "joint spatial acceleration stored in data.a .") in words(velkor.getClassicalAcceleration.__doc__)
