"""Masses, centres of mass and their Jacobians from Python: the thirteen overloads with their keywords and
defaults, overload selection, copies rather than views, mimic refusal of the subtree Jacobians, bad sizes,
indexes and foreign Data refused, and the Jacobians against finite differences of the centre."""
import numpy as np
import pytest

import velkor
from algorithm_models import MIMIC_MESSAGE, state, models

KL = velkor.KinematicLevel

MODELS = models("manipulator", "manipulator mimic", "humanoid", "humanoidRandom mimic")


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


def com_jacobian_by_differences(model, q, root=0, eps=1e-6):
    data = model.createData()
    J = np.zeros((3, model.nv))
    for k in range(model.nv):
        dq = np.zeros(model.nv)
        dq[k] = eps
        velkor.centerOfMass(model, data, velkor.integrate(model, q, dq))
        plus = data.com[root].copy()
        velkor.centerOfMass(model, data, velkor.integrate(model, q, -dq))
        J[:, k] = (plus - data.com[root]) / (2 * eps)
    return J


def test_masses(model):
    data = model.createData()
    total = sum(model.inertias[i].mass for i in range(1, model.njoints))
    assert isinstance(velkor.computeTotalMass(model), float)
    assert velkor.computeTotalMass(model) == pytest.approx(total)
    assert velkor.computeTotalMass(model=model, data=data) == pytest.approx(total)
    assert data.mass[0] == pytest.approx(total)
    assert velkor.computeSubtreeMasses(model, data) is None
    for i in range(1, model.njoints):
        assert data.mass[i] == pytest.approx(sum(model.inertias[j].mass for j in model.subtrees[i]))


def test_center_of_mass_overloads(model):
    q, v, a = state(model)
    d = [model.createData() for _ in range(6)]
    c = velkor.centerOfMass(model, d[0], q)
    expected = sum(model.inertias[i].mass * (d[0].oMi[i] * model.inertias[i].lever) for i in range(1, model.njoints))
    assert np.allclose(c, expected / velkor.computeTotalMass(model))
    assert np.allclose(velkor.centerOfMass(model, d[1], q, v, compute_subtree_coms=False), c)
    assert np.allclose(velkor.centerOfMass(model=model, data=d[2], q=q, v=v, a=a), c)
    assert np.allclose(d[2].vcom[0], d[1].vcom[0])
    # From the state in data: the level by position or keyword, and the bare form (position level).
    velkor.forwardKinematics(model, d[3], q, v, a)
    assert np.allclose(velkor.centerOfMass(model, d[3], KL.ACCELERATION), c)
    assert np.allclose(d[3].acom[0], d[2].acom[0])
    assert np.allclose(velkor.centerOfMass(model, d[3], kinematic_level=KL.VELOCITY, compute_subtree_coms=False), c)
    assert np.allclose(velkor.centerOfMass(model, d[3]), c)
    assert np.allclose(velkor.centerOfMass(model, d[3], False), c)
    # A level given in third position runs the level form, not the one taking compute_subtree_coms.
    d[3].acom[0][:] = 0.0
    velkor.centerOfMass(model, d[3], KL.ACCELERATION)
    assert np.allclose(d[3].acom[0], d[2].acom[0])
    # A vector in third position is q (form with q), here of the wrong size.
    with pytest.raises(ValueError, match="expected %d, got 3" % model.nq):
        velkor.centerOfMass(model, d[3], np.zeros(3))
    # The result is a copy.
    c[:] = 7.0
    assert not np.allclose(d[0].com[0], 7.0)


def test_subtree_centres_follow_the_flag(model):
    q, _, _ = state(model, 1)
    whole, moments = model.createData(), model.createData()
    velkor.forwardKinematics(model, whole, q)
    velkor.forwardKinematics(model, moments, q)
    velkor.jacobianCenterOfMass(model, whole)
    velkor.jacobianCenterOfMass(model, moments, compute_subtree_coms=False)
    assert np.allclose(whole.com[0], moments.com[0])
    for i in range(1, model.njoints):
        assert np.allclose(moments.com[i], whole.mass[i] * whole.com[i])


def test_com_jacobians_are_derivatives_of_the_centre(model):
    q, v, _ = state(model, 2)
    data, stored = model.createData(), model.createData()
    J = velkor.jacobianCenterOfMass(model, data, q)
    assert J.shape == (3, model.nv)
    assert np.allclose(J, com_jacobian_by_differences(model, q), atol=1e-6)
    velkor.forwardKinematics(model, stored, q)
    Js = velkor.jacobianCenterOfMass(model=model, data=stored, compute_subtree_coms=True)
    assert np.allclose(Js, J)
    moving = model.createData()
    velkor.centerOfMass(model, moving, q, v)
    assert np.allclose(J @ v, moving.vcom[0])
    J[:] = 0
    assert not np.allclose(data.Jcom, 0)


def test_subtree_jacobians(model):
    q, _, _ = state(model, 3)
    data = model.createData()
    if model.mimicking_joints:
        for call in (lambda: velkor.jacobianSubtreeCenterOfMass(model, data, q, 1),
                     lambda: velkor.jacobianSubtreeCenterOfMass(model, data, subtree_root_joint_id=1),
                     lambda: velkor.getJacobianSubtreeCenterOfMass(model=model, data=data, subtree_root_joint_id=1)):
            before = data.com[0].copy()
            with pytest.raises(RuntimeError, match="^" + MIMIC_MESSAGE + "$"):
                call()
            assert np.array_equal(data.com[0], before)
        return
    for root in range(model.njoints):
        J = velkor.jacobianSubtreeCenterOfMass(model, data, q, root)
        assert np.allclose(J, com_jacobian_by_differences(model, q, root), atol=1e-6)
        assert np.allclose(velkor.jacobianSubtreeCenterOfMass(model, data, subtree_root_joint_id=root), J)
        velkor.jacobianCenterOfMass(model, data, q)
        assert np.allclose(velkor.getJacobianSubtreeCenterOfMass(model, data, root), J)


def test_other_forms_accept_mimic_models():
    model = velkor.buildSampleModelManipulator(True)
    q, v, a = state(model)
    data = model.createData()
    velkor.centerOfMass(model, data, q, v, a)
    assert velkor.jacobianCenterOfMass(model, data, q).shape == (3, model.nv)
    assert velkor.jacobianCenterOfMass(model, data).shape == (3, model.nv)


def test_errors(argument_error):
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    q, v, _ = state(model)
    with pytest.raises(ValueError):
        velkor.centerOfMass(model, data, q[:-1])
    with pytest.raises(ValueError):
        velkor.centerOfMass(model, data, q, v[:-1])
    with pytest.raises(ValueError):
        velkor.jacobianCenterOfMass(model, data, np.zeros(model.nq + 1))
    for root in (model.njoints, 10**6):
        with pytest.raises(ValueError):
            velkor.jacobianSubtreeCenterOfMass(model, data, q, root)
        with pytest.raises(ValueError):
            velkor.getJacobianSubtreeCenterOfMass(model, data, root)
    with pytest.raises(OverflowError):
        velkor.jacobianSubtreeCenterOfMass(model, data, q, -1)
    with argument_error():
        velkor.centerOfMass(model, data, q, v, q, v)
    with argument_error():
        velkor.centerOfMass(model, 3)
    # A Data built for another model is refused before anything is read.
    other = velkor.buildSampleModelManipulator().createData()
    for call in (lambda: velkor.centerOfMass(model, other, q), lambda: velkor.jacobianCenterOfMass(model, other),
                 lambda: velkor.computeSubtreeMasses(model, other),
                 lambda: velkor.getJacobianSubtreeCenterOfMass(model, other, 1)):
        with pytest.raises(ValueError):
            call()


def test_models_without_velocity_or_mass():
    empty = velkor.Model()
    data = empty.createData()
    assert velkor.getJacobianSubtreeCenterOfMass(empty, data, 0).shape == (3, 0)
    assert velkor.jacobianCenterOfMass(empty, data).shape == (3, 0)
    assert np.array_equal(data.com[0], np.zeros(3))
    massless = velkor.Model()
    j = massless.addJoint(0, velkor.JointModelRY(), velkor.SE3.Random(), "joint")
    massless.appendBodyToJoint(j, velkor.Inertia.Zero(), velkor.SE3.Random())
    data = massless.createData()
    J = velkor.jacobianCenterOfMass(massless, data, np.array([0.3]))
    assert np.all(np.isfinite(J)) and np.all(J == 0) and np.all(data.com[0] == 0)
