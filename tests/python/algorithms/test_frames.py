"""Frame algorithms from Python: frame placements, velocities and accelerations (frame form and joint-and-
placement form), frame Jacobians and their time variations, and the inertia and force supported by a frame.
Overload selection, the LOCAL default, copies, models with mimic joints accepted, bad input refused, and the
identities J v = frame velocity and J a + dJ v = frame acceleration."""
import numpy as np
import pytest

import velkor
from velkor import SE3
from algorithm_models import state, models

RF = velkor.ReferenceFrame
FRAMES = (RF.WORLD, RF.LOCAL, RF.LOCAL_WORLD_ALIGNED)

MODELS = models("manipulator", "manipulator mimic", "humanoid", "humanoidRandom mimic")


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


def test_placements(model):
    q, _, _ = state(model)
    data, other = model.createData(), model.createData()
    assert velkor.framesForwardKinematics(model, data, q) is None
    velkor.forwardKinematics(model, other, q)
    velkor.updateFramePlacements(model, other)
    for f, frame in enumerate(model.frames):
        assert data.oMf[f].isApprox(data.oMi[frame.parentJoint] * frame.placement)
        assert other.oMf[f].isApprox(data.oMf[f])
    placement = velkor.updateFramePlacement(model, data, model.nframes - 1)
    kept = SE3(placement)
    placement.translation = np.ones(3)
    assert data.oMf[model.nframes - 1].isApprox(kept)


def test_jacobians_and_their_time_variations(model):
    q, v, a = state(model, 1)
    data, kin, composed = model.createData(), model.createData(), model.createData()
    velkor.computeJointJacobiansTimeVariation(model, data, q, v)
    velkor.updateFramePlacements(model, data)
    velkor.forwardKinematics(model, kin, q, v, a)
    for f in range(model.nframes):
        for rf in FRAMES:
            J = velkor.getFrameJacobian(model, data, f, rf)
            assert np.allclose(J @ v, velkor.getFrameVelocity(model, kin, f, rf).vector)
            assert np.allclose(velkor.computeFrameJacobian(model, composed, q, f, rf), J)
            dJ = velkor.getFrameJacobianTimeVariation(model, data, f, rf)
            expected = (velkor.getFrameClassicalAcceleration(model, kin, f, rf) if rf == RF.LOCAL_WORLD_ALIGNED
                        else velkor.getFrameAcceleration(model, kin, f, rf))
            assert np.allclose(J @ a + dJ @ v, expected.vector)
            assert np.allclose(velkor.frameJacobianTimeVariation(model, composed, q, v, f, rf), dJ)
        assert np.allclose(velkor.computeFrameJacobian(model, composed, q, f),
                           velkor.getFrameJacobian(model, data, f, RF.LOCAL))
    # The one-call form leaves the Data of its three steps.
    assert np.allclose(composed.dJ, data.dJ) and np.allclose(composed.J, data.J)
    assert all(composed.oMf[f].isApprox(data.oMf[f]) for f in range(model.nframes))


def test_overload_selection():
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    q, v, a = state(model)
    velkor.forwardKinematics(model, data, q, v, a)
    frame = model.frames[3]
    P = SE3.Random()
    for getter in (velkor.getFrameVelocity, velkor.getFrameAcceleration, velkor.getFrameClassicalAcceleration):
        assert getter(model, data, 3).isApprox(getter(model, data, 3, RF.LOCAL))
        assert getter(model, data, 3, RF.WORLD).isApprox(
            getter(model, data, frame.parentJoint, frame.placement, RF.WORLD))
        assert getter(model, data, 2, P).isApprox(getter(model, data, joint_id=2, placement=P,
                                                         reference_frame=RF.LOCAL))
    velkor.computeJointJacobians(model, data, q)
    assert np.allclose(velkor.getFrameJacobian(model, data, frame.parentJoint, frame.placement, RF.WORLD),
                       velkor.getFrameJacobian(model, data, 3, RF.WORLD))
    assert np.allclose(velkor.getFrameVelocity(model, data, 2, P, RF.WORLD).vector,
                       velkor.getFrameJacobian(model, data, 2, P, RF.WORLD) @ v)


def test_supported_inertia_and_force_at_rest():
    # Two frames on the last body of a chain, one hanging from the other: the first carries both.
    model = velkor.buildSampleModelManipulator()
    j = model.njoints - 1
    A, B = SE3.Random(), SE3.Random()
    YA, YB = velkor.Inertia.Random(), velkor.Inertia.Random()
    fa = model.addFrame(velkor.Frame("A", j, 0, A, velkor.FrameType.OP_FRAME, YA), False)
    fb = model.addFrame(velkor.Frame("B", j, fa, B, velkor.FrameType.OP_FRAME, YB), False)
    data = model.createData()
    q = state(model)[0]
    zero = np.zeros(model.nv)
    velkor.forwardKinematics(model, data, q, zero, zero)
    expected = A.actInv(A.act(YA) + B.act(YB))
    inertia = velkor.computeSupportedInertiaByFrame(model, data, fa, False)
    assert inertia.isApprox(expected)
    assert velkor.computeSupportedInertiaByFrame(model=model, data=data, frame_id=fa, with_subtree=True).isApprox(
        expected)
    assert velkor.computeSupportedInertiaByFrame(model, data, fb, False).isApprox(YB)
    # The weight of the carried inertia: the joint has no child, and nothing moves.
    g = (data.oMi[j] * A).actInv(model.gravity)
    force = velkor.computeSupportedForceByFrame(model, data, fa)
    assert isinstance(force, velkor.Force)
    assert force.isApprox(inertia * (-g))


@pytest.mark.skipif(not hasattr(velkor, "rnea"), reason="needs rnea")
def test_supported_force_of_a_frame_carrying_a_whole_body(model):
    j = 2
    P = SE3.Random()
    f = model.addFrame(velkor.Frame("carrier", j, 0, P, velkor.FrameType.OP_FRAME, P.actInv(model.inertias[j])),
                       False)
    data = model.createData()
    q, v, a = state(model, 3)
    velkor.forwardKinematics(model, data, q, v, a)
    velkor.rnea(model, data, q, v, a)
    assert velkor.computeSupportedForceByFrame(model, data, f).isApprox(P.actInv(data.f[j]), 1e-9)


def test_bad_input_is_refused(argument_error):
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q, v, _ = state(model)
    missing = model.nframes
    with argument_error():
        velkor.getFrameJacobian(model, data, 1)
    with argument_error():
        velkor.getFrameJacobianTimeVariation(model, data, 1)
    for call in (lambda: velkor.updateFramePlacement(model, data, missing),
                 lambda: velkor.getFrameVelocity(model, data, missing),
                 lambda: velkor.computeFrameJacobian(model, data, q, missing),
                 lambda: velkor.getFrameJacobianTimeVariation(model, data, missing, RF.LOCAL),
                 lambda: velkor.frameJacobianTimeVariation(model, data, q, v, missing, RF.LOCAL),
                 lambda: velkor.computeSupportedInertiaByFrame(model, data, missing, True),
                 lambda: velkor.computeSupportedForceByFrame(model, data, missing)):
        with pytest.raises(ValueError, match="frame_id < nframes"):
            call()
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.frameJacobianTimeVariation(model, data, q, np.zeros(1), 1, RF.LOCAL)
    foreign = velkor.buildSampleModelHumanoid().createData()
    for call in (lambda: velkor.updateFramePlacements(model, foreign),
                 lambda: velkor.computeSupportedInertiaByFrame(model, foreign, 1, True),
                 lambda: velkor.computeSupportedForceByFrame(model, foreign, 1)):
        with pytest.raises(ValueError):
            call()
