"""Analytic derivatives from Python: kinematics, frames, RNEA, ABA and the centroidal dynamics against central
finite differences along `integrate`; the identities between them; result shapes and storage (tuples of views
into Data for RNEA and ABA, new arrays elsewhere); refusal of models with mimic joints and of bad input."""
import gc

import numpy as np
import pytest

import velkor
from algorithm_models import MIMIC_MESSAGE, models, state

MODELS = models("manipulator", "humanoidRandom", "planar", "spherical ZYX", "universal", "composite", "helical")
FRAMES = [velkor.ReferenceFrame.WORLD, velkor.ReferenceFrame.LOCAL, velkor.ReferenceFrame.LOCAL_WORLD_ALIGNED]
H = 1e-6


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


def numeric(model, f, q, v, a, which):
    """Central differences of f(q, v, a) with respect to q (along integrate), v or a."""
    cols = []
    for k in range(model.nv):
        e = np.zeros(model.nv)
        e[k] = H
        if which == "q":
            plus, minus = f(velkor.integrate(model, q, e), v, a), f(velkor.integrate(model, q, -e), v, a)
        elif which == "v":
            plus, minus = f(q, v + e, a), f(q, v - e, a)
        else:
            plus, minus = f(q, v, a + e), f(q, v, a - e)
        cols.append((np.asarray(plus) - np.asarray(minus)) / (2 * H))
    return np.column_stack(cols)


def assert_close(analytic, expected):
    scale = max(1.0, np.abs(expected).max(initial=0.0))
    assert np.abs(np.asarray(analytic).reshape(expected.shape) - expected).max(initial=0.0) < 1e-5 * scale


def test_dynamics_derivatives_against_finite_differences(model):
    data, other = model.createData(), model.createData()
    q, v, a = state(model)
    fext = [velkor.Force.Random() for _ in range(model.njoints)]
    dq, dv, da = velkor.computeRNEADerivatives(model, data, q, v, a, fext)

    def tau(q, v, a):
        return velkor.rnea(model, other, q, v, a, fext)

    assert_close(dq, numeric(model, tau, q, v, a, "q"))
    assert_close(dv, numeric(model, tau, q, v, a, "v"))
    assert np.allclose(da, velkor.crba(model, other, q), atol=1e-12)

    G = velkor.computeGeneralizedGravityDerivatives(model, data, q)
    assert_close(G, numeric(model, lambda q, v, a: velkor.computeGeneralizedGravity(model, other, q), q, v, a, "q"))

    ddq_dq, ddq_dv, Minv = velkor.computeABADerivatives(model, data, q, v, a)

    def ddq(q, v, t):
        return velkor.aba(model, other, q, v, t)

    assert_close(ddq_dq, numeric(model, ddq, q, v, a, "q"))
    assert_close(ddq_dv, numeric(model, ddq, q, v, a, "v"))
    assert_close(Minv, numeric(model, ddq, q, v, a, "a"))


def test_kinematic_derivatives_against_finite_differences(model):
    data, other = model.createData(), model.createData()
    q, v, a = state(model)
    velkor.computeForwardKinematicsDerivatives(model, data, q, v, a)
    joint = model.njoints - 1
    frame = model.nframes - 1
    placement = velkor.SE3.Random()
    for rf in FRAMES:
        def acc(q, v, a):
            velkor.forwardKinematics(model, other, q, v, a)
            return velkor.getAcceleration(model, other, joint, rf).vector

        def frame_acc(q, v, a):
            velkor.forwardKinematics(model, other, q, v, a)
            return velkor.getFrameAcceleration(model, other, frame, rf).vector

        v_dq, a_dq, a_dv, a_da = velkor.getJointAccelerationDerivatives(model, data, joint, rf)
        assert_close(a_dq, numeric(model, acc, q, v, a, "q"))
        assert_close(a_dv, numeric(model, acc, q, v, a, "v"))
        assert_close(a_da, numeric(model, acc, q, v, a, "a"))
        assert np.allclose(velkor.getJointVelocityDerivatives(model, data, joint, rf)[0], v_dq)
        f_dq, f_da = velkor.getFrameAccelerationDerivatives(model, data, frame, rf)[1::2]
        assert_close(f_dq, numeric(model, frame_acc, q, v, a, "q"))
        assert_close(f_da, numeric(model, frame_acc, q, v, a, "a"))

        point_rf = velkor.ReferenceFrame.LOCAL_WORLD_ALIGNED if rf == velkor.ReferenceFrame.WORLD else rf

        def point_acc(q, v, a):
            velkor.forwardKinematics(model, other, q, v, a)
            return velkor.getFrameClassicalAcceleration(model, other, joint, placement, point_rf).linear

        p = velkor.getPointClassicAccelerationDerivatives(model, data, joint, placement, rf)
        assert_close(p[1], numeric(model, point_acc, q, v, a, "q"))
        assert_close(p[2], numeric(model, point_acc, q, v, a, "v"))

    velkor.centerOfMass(model, data, q, v)
    C = velkor.getCenterOfMassVelocityDerivatives(model, data)

    def vcom(q, v, a):
        velkor.centerOfMass(model, other, q, v)
        return other.vcom[0].copy()

    assert_close(C, numeric(model, vcom, q, v, a, "q"))


def test_centroidal_derivatives_against_finite_differences_and_from_rnea(model):
    data, other = model.createData(), model.createData()
    q, v, a = state(model)
    computed = velkor.computeCentroidalDynamicsDerivatives(model, data, q, v, a)

    def hdot(q, v, a):
        return velkor.computeCentroidalMomentumTimeVariation(model, other, q, v, a).vector

    assert_close(computed[1], numeric(model, hdot, q, v, a, "q"))
    assert_close(computed[2], numeric(model, hdot, q, v, a, "v"))
    assert_close(computed[3], numeric(model, hdot, q, v, a, "a"))
    velkor.computeRNEADerivatives(model, data, q, v, a)
    first = velkor.getCentroidalDynamicsDerivatives(model, data)
    second = velkor.getCentroidalDynamicsDerivatives(model, data)
    for x, y, z in zip(computed, first, second):
        assert np.allclose(x, y, atol=1e-10) and np.array_equal(y, z)
    assert np.array_equal(first[3], data.Ag)


def test_rnea_and_aba_tuples_view_data_and_keep_it_alive():
    model = velkor.buildSampleModelHumanoidRandom()
    data = model.createData()
    q, v, a = state(model)
    dq, dv, M = velkor.computeRNEADerivatives(model, data, q, v, a)
    assert np.array_equal(M, M.T) and np.array_equal(dq, data.dtau_dq) and np.array_equal(M, data.M)
    ddq_dq, ddq_dv, Minv = velkor.computeABADerivatives(model, data, q, v, a)
    assert np.array_equal(Minv, Minv.T)
    assert np.allclose(ddq_dq, -Minv @ velkor.computeRNEADerivatives(model, model.createData(), q, v, data.ddq)[0])
    # The arrays view Data's storage: the next call shows through, and they outlive the Python Data.
    before = dq.copy()
    velkor.computeRNEADerivatives(model, data, q, v + 1.0, a)
    assert not np.array_equal(dq, before)
    del data
    gc.collect()
    assert np.isfinite(dq).all() and np.isfinite(Minv).all()
    # The (model, data) forms reuse the state a previous aba left.
    data = model.createData()
    velkor.aba(model, data, q, v, a)
    after = velkor.computeABADerivatives(model, data)
    assert np.allclose(after[0], ddq_dq, atol=1e-10)


def test_shapes_for_models_with_no_or_one_coordinate():
    empty = velkor.Model()
    data = empty.createData()
    q = np.zeros(0)
    assert velkor.computeGeneralizedGravityDerivatives(empty, data, q).shape == (0, 0)
    velkor.computeForwardKinematicsDerivatives(empty, data, q, q, q)
    assert [m.shape for m in velkor.getJointVelocityDerivatives(empty, data, 0, velkor.ReferenceFrame.WORLD)] == [
        (6, 0), (6, 0)]
    assert velkor.getCenterOfMassVelocityDerivatives(empty, data).shape == (3, 0)
    assert [m.shape for m in velkor.computeCentroidalDynamicsDerivatives(empty, data, q, q, q)] == [(6, 0)] * 4

    one = velkor.Model()
    j = one.addJoint(0, velkor.JointModelRX(), velkor.SE3.Random(), "rx")
    one.appendBodyToJoint(j, velkor.Inertia.Random(), velkor.SE3.Random())
    data = one.createData()
    x = np.array([0.3])
    velkor.computeForwardKinematicsDerivatives(one, data, x, x, x)
    items = velkor.getJointAccelerationDerivatives(one, data, 1, velkor.ReferenceFrame.LOCAL)
    assert [m.shape for m in items] == [(6,)] * 4
    items[0][:] = 5.0
    assert not np.array_equal(items[1], items[0])


CALLS = {
    "computeForwardKinematicsDerivatives": lambda m, d, q, v: velkor.computeForwardKinematicsDerivatives(m, d, q, v, v),
    "getJointVelocityDerivatives": lambda m, d, q, v: velkor.getJointVelocityDerivatives(
        m, d, 1, velkor.ReferenceFrame.WORLD),
    "getPointVelocityDerivatives": lambda m, d, q, v: velkor.getPointVelocityDerivatives(
        m, d, 1, velkor.SE3.Identity(), velkor.ReferenceFrame.WORLD),
    "getPointClassicAccelerationDerivatives": lambda m, d, q, v: velkor.getPointClassicAccelerationDerivatives(
        m, d, 1, velkor.SE3.Identity(), velkor.ReferenceFrame.WORLD),
    "getJointAccelerationDerivatives": lambda m, d, q, v: velkor.getJointAccelerationDerivatives(
        m, d, 1, velkor.ReferenceFrame.WORLD),
    "getCenterOfMassVelocityDerivatives": lambda m, d, q, v: velkor.getCenterOfMassVelocityDerivatives(m, d),
    "getFrameVelocityDerivatives": lambda m, d, q, v: velkor.getFrameVelocityDerivatives(
        m, d, 1, velkor.ReferenceFrame.WORLD),
    "getFrameAccelerationDerivatives (placement)": lambda m, d, q, v: velkor.getFrameAccelerationDerivatives(
        m, d, 1, velkor.SE3.Identity(), velkor.ReferenceFrame.WORLD),
    "computeGeneralizedGravityDerivatives": lambda m, d, q, v: velkor.computeGeneralizedGravityDerivatives(m, d, q),
    "computeStaticTorqueDerivatives": lambda m, d, q, v: velkor.computeStaticTorqueDerivatives(
        m, d, q, [velkor.Force.Zero()] * m.njoints),
    "computeRNEADerivatives": lambda m, d, q, v: velkor.computeRNEADerivatives(m, d, q, v, v),
    "computeABADerivatives": lambda m, d, q, v: velkor.computeABADerivatives(m, d, q, v, v),
    "computeABADerivatives (after aba)": lambda m, d, q, v: velkor.computeABADerivatives(m, d),
    "computeCentroidalDynamicsDerivatives": lambda m, d, q, v: velkor.computeCentroidalDynamicsDerivatives(
        m, d, q, v, v),
    "getCentroidalDynamicsDerivatives": lambda m, d, q, v: velkor.getCentroidalDynamicsDerivatives(m, d),
}


@pytest.mark.parametrize("name", sorted(CALLS))
def test_models_with_mimic_joints_are_refused(name):
    model = velkor.buildSampleModelManipulator(True)
    data = model.createData()
    q, v, _ = state(model)
    with pytest.raises(RuntimeError, match=MIMIC_MESSAGE):
        CALLS[name](model, data, q, v)


def test_bad_input_raises_and_leaves_data_alone():
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q, v, a = state(model)
    dq = velkor.computeRNEADerivatives(model, data, q, v, a)[0].copy()
    velkor.computeForwardKinematicsDerivatives(model, data, q, v, a)
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.computeRNEADerivatives(model, data, q, v[:-1], a)
    with pytest.raises(ValueError, match="external forces"):
        velkor.computeABADerivatives(model, data, q, v, a, [velkor.Force.Zero()])
    with pytest.raises(IndexError):
        velkor.getJointVelocityDerivatives(model, data, model.njoints, velkor.ReferenceFrame.LOCAL)
    with pytest.raises(IndexError):
        velkor.getFrameAccelerationDerivatives(model, data, model.nframes, velkor.ReferenceFrame.LOCAL)
    with pytest.raises(TypeError):
        velkor.getJointVelocityDerivatives(model, data, 1)
    with pytest.raises(TypeError):
        velkor.getPointVelocityDerivatives(model, data, 1, velkor.ReferenceFrame.LOCAL, velkor.SE3.Identity())
    with pytest.raises(TypeError):
        velkor.computeABADerivatives(model, data, q)
    with pytest.raises(TypeError):
        velkor.getFrameVelocityDerivatives(model, data, joint_id=1, reference_frame=velkor.ReferenceFrame.LOCAL)
    with pytest.raises(ValueError):
        velkor.computeRNEADerivatives(model, velkor.buildSampleModelHumanoid().createData(), q, v, a)
    assert np.array_equal(data.dtau_dq, dq)
