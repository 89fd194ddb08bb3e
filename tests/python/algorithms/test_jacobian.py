"""Joint Jacobians from Python: the full Jacobian (with and without q), one joint's Jacobian, their time
variations. Overloads and keywords, results as new arrays sized by model.nv (1-D for a one-dof model, 6 x 0
for none), models with mimic joints accepted, bad input refused, and the identities J v = joint velocity and
J a + dJ v = joint acceleration in each reference frame."""
import numpy as np
import pytest

import velkor
from velkor import SE3
from algorithm_models import composite, state

RF = velkor.ReferenceFrame
FRAMES = (RF.WORLD, RF.LOCAL, RF.LOCAL_WORLD_ALIGNED)


def chain(joint):
    m = velkor.Model()
    j = m.addJoint(0, velkor.JointModelRY(), SE3.Random(), "root")
    k = m.addJoint(j, joint, SE3.Random(), "joint")
    m.addJoint(k, velkor.JointModelPX(), SE3.Random(), "tip")
    return m


MODELS = {
    "manipulator": lambda: velkor.buildSampleModelManipulator(),
    "manipulator mimic": lambda: velkor.buildSampleModelManipulator(True),
    "humanoidRandom mimic": lambda: velkor.buildSampleModelHumanoidRandom(True, True),
    "spherical ZYX": lambda: chain(velkor.JointModelSphericalZYX()),
    "universal": lambda: chain(velkor.JointModelUniversal(np.array([1.0, 0, 0]), np.array([0, 0.6, 0.8]))),
    "planar": lambda: chain(velkor.JointModelPlanar()),
    "composite": lambda: chain(composite()),
}


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


def test_jacobians_times_velocity_are_the_joint_velocities(model):
    q, v, _ = state(model)
    data, single = model.createData(), model.createData()
    velkor.forwardKinematics(model, data, q, v)
    J = velkor.computeJointJacobians(model, data)
    assert np.allclose(J, data.J)
    for i in range(1, model.njoints):
        for rf in FRAMES:
            Ji = velkor.getJointJacobian(model, data, i, rf)
            assert Ji.shape == (6, model.nv)
            assert np.allclose(Ji @ v, velkor.getVelocity(model, data, i, rf).vector)
        local = velkor.computeJointJacobian(model, single, q, i)
        assert np.allclose(local, velkor.getJointJacobian(model, data, i, RF.LOCAL))


def test_time_variations_complete_the_accelerations(model):
    q, v, a = state(model, 1)
    data, kin = model.createData(), model.createData()
    dJ = velkor.computeJointJacobiansTimeVariation(model, data, q, v)
    assert np.allclose(dJ, data.dJ)
    velkor.forwardKinematics(model, kin, q, v, a)
    for i in range(1, model.njoints):
        for rf in FRAMES:
            J = velkor.getJointJacobian(model, data, i, rf)
            dJi = velkor.getJointJacobianTimeVariation(model, data, joint_id=i, reference_frame=rf)
            if rf == RF.LOCAL_WORLD_ALIGNED:
                expected = velkor.getClassicalAcceleration(model, kin, i, rf)
            else:
                expected = velkor.getAcceleration(model, kin, i, rf)
            assert np.allclose(J @ a + dJi @ v, expected.vector)


def test_time_variation_is_the_derivative_along_the_motion():
    model = chain(composite())
    q, v, _ = state(model, 2)
    data, moved = model.createData(), model.createData()
    velkor.computeJointJacobiansTimeVariation(model, data, q, v)
    eps = 1e-6
    plus = velkor.computeJointJacobians(model, moved, velkor.integrate(model, q, eps * v))
    minus = velkor.computeJointJacobians(model, moved, velkor.integrate(model, q, -eps * v))
    assert np.allclose(data.dJ, (plus - minus) / (2 * eps), atol=1e-6)


def test_overloads_and_copies():
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q, v, _ = state(model)
    J = velkor.computeJointJacobians(model, data, q)
    kept = J.copy()
    J[:] = 7.0
    assert np.allclose(data.J, kept)
    velkor.computeJointJacobians(model, data, state(model, 5)[0])
    assert np.all(J == 7.0)
    other = model.createData()
    assert np.allclose(velkor.computeJointJacobians(model=model, data=other, q=q), kept)
    velkor.forwardKinematics(model, other, q)
    assert np.allclose(velkor.computeJointJacobians(model, other), kept)
    dJ = velkor.computeJointJacobiansTimeVariation(model, data, q, v)
    dJ[:] = 0.0
    assert not np.allclose(data.dJ, 0.0)


def test_shapes_of_small_models():
    one = velkor.Model()
    one.addJoint(0, velkor.JointModelRZ(), SE3.Random(), "only")
    data = one.createData()
    velkor.computeJointJacobiansTimeVariation(one, data, np.zeros(1), np.ones(1))
    for getter in (velkor.getJointJacobian, velkor.getJointJacobianTimeVariation):
        assert getter(one, data, 1, RF.LOCAL).shape == (6,)
    assert velkor.computeJointJacobian(one, data, np.zeros(1), 1).shape == (6,)
    empty = velkor.Model()
    data = empty.createData()
    velkor.computeJointJacobiansTimeVariation(empty, data, np.zeros(0), np.zeros(0))
    for getter in (velkor.getJointJacobian, velkor.getJointJacobianTimeVariation):
        assert getter(empty, data, 0, RF.WORLD).shape == (6, 0)


def test_bad_input_is_refused(argument_error):
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q, v, _ = state(model)
    with argument_error():
        velkor.getJointJacobian(model, data, 1)
    with argument_error():
        velkor.getJointJacobianTimeVariation(model, data, 1)
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.computeJointJacobians(model, data, np.zeros(3))
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.computeJointJacobiansTimeVariation(model, data, q, np.zeros(model.nv + 2))
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.computeJointJacobian(model, data, np.zeros(1), 1)
    for call in (lambda: velkor.getJointJacobian(model, data, model.njoints, RF.LOCAL),
                 lambda: velkor.getJointJacobianTimeVariation(model, data, model.njoints, RF.LOCAL),
                 lambda: velkor.computeJointJacobian(model, data, q, model.njoints)):
        with pytest.raises(ValueError, match="joint_id < njoints"):
            call()
    foreign = velkor.buildSampleModelHumanoid().createData()
    with pytest.raises(ValueError):
        velkor.computeJointJacobians(model, foreign)
    with pytest.raises(ValueError):
        velkor.getJointJacobianTimeVariation(model, foreign, 1, RF.WORLD)


def test_full_jacobian_copies_keep_their_shape_and_order():
    one = velkor.Model()
    one.addJoint(0, velkor.JointModelRZ(), SE3.Random(), "only")
    data = one.createData()
    J = velkor.computeJointJacobians(one, data, np.zeros(1))
    assert J.shape == (6,) and np.array_equal(J, data.J)
    empty = velkor.Model()
    assert velkor.computeJointJacobians(empty, empty.createData(), np.zeros(0)).shape == (6, 0)
    model = velkor.buildSampleModelHumanoidRandom()
    data = model.createData()
    J = velkor.computeJointJacobians(model, data, state(model)[0])
    assert J.flags.c_contiguous and J.flags.owndata and np.array_equal(J, data.J)
