"""Kinematic regressors from Python: the joint regressor with and without a placement, the frame regressor.
Overload selection by argument count, models with mimic joints refused, new arrays of 6 x 6(njoints - 1) on
every call, bad input refused, and the regressor against finite differences of the joint placements."""
import numpy as np
import pytest

import velkor
from velkor import SE3
from algorithm_models import MIMIC_MESSAGE

RF = velkor.ReferenceFrame


def placed(model, seed=0):
    data = model.createData()
    velkor.forwardKinematics(model, data, velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq)))
    return data


def variation(M0, M1, rf):
    if rf == RF.WORLD:
        return velkor.log6(M1 * M0.inverse()).vector
    if rf == RF.LOCAL:
        return velkor.log6(M0.inverse() * M1).vector
    return np.concatenate([M1.translation - M0.translation, velkor.log3(M1.rotation @ M0.rotation.T)])


@pytest.mark.parametrize("rf", [RF.WORLD, RF.LOCAL, RF.LOCAL_WORLD_ALIGNED])
def test_regressor_moves_the_target_as_the_joint_placements_move(rf):
    model = velkor.buildSampleModelHumanoidRandom()
    data = placed(model)
    tip = model.njoints - 1
    P = SE3.Random()
    R = velkor.computeJointKinematicRegressor(model, data, tip, rf, P)
    assert R.shape == (6, 6 * (model.njoints - 1))
    target = data.oMi[tip] * P
    eps = 1e-6
    rng = np.random.default_rng(0)
    for k in model.supports[tip][1:]:
        d = rng.uniform(-1, 1, 6)
        moved = [SE3(M) for M in data.liMi]
        ends = []
        for t in (eps, -eps):
            data.liMi[k] = moved[k] * velkor.exp6(velkor.Motion(t * d))
            velkor.updateGlobalPlacements(model, data)
            ends.append(variation(target, data.oMi[tip] * P, rf))
        data.liMi[k] = moved[k]
        velkor.updateGlobalPlacements(model, data)
        assert np.allclose(R[:, 6 * (k - 1):6 * k] @ d, (ends[0] - ends[1]) / (2 * eps), atol=1e-6)
    others = [k for k in range(1, model.njoints) if k not in model.supports[tip]]
    assert others and all(np.all(R[:, 6 * (k - 1):6 * k] == 0) for k in others)


def test_overloads_and_new_arrays():
    model = velkor.buildSampleModelManipulator()
    data = placed(model)
    f = model.nframes - 1
    frame = model.frames[f]
    R = velkor.computeFrameKinematicRegressor(model, data, f, RF.LOCAL)
    assert data.oMf[f].isApprox(data.oMi[frame.parentJoint] * frame.placement)
    assert np.allclose(R, velkor.computeJointKinematicRegressor(model, data, frame.parentJoint, RF.LOCAL,
                                                                frame.placement))
    assert np.allclose(velkor.computeJointKinematicRegressor(model, data, 3, RF.WORLD),
                       velkor.computeJointKinematicRegressor(model=model, data=data, joint_id=3,
                                                             reference_frame=RF.WORLD, placement=SE3.Identity()))
    again = velkor.computeFrameKinematicRegressor(model, data, f, RF.LOCAL)
    assert again is not R and np.array_equal(again, R)


def test_bad_input_is_refused(argument_error, raises_exactly):
    model = velkor.buildSampleModelManipulator()
    data = placed(model)
    with argument_error():
        velkor.computeJointKinematicRegressor(model, data, 1, SE3.Identity(), RF.LOCAL)
    with pytest.raises(ValueError, match="joint_id < njoints"):
        velkor.computeJointKinematicRegressor(model, data, model.njoints, RF.LOCAL)
    with pytest.raises(ValueError, match="frame_id < nframes"):
        velkor.computeFrameKinematicRegressor(model, data, model.nframes, RF.LOCAL)
    with pytest.raises(ValueError):
        velkor.computeJointKinematicRegressor(model, velkor.buildSampleModelHumanoid().createData(), 1, RF.LOCAL)
    mimic = velkor.buildSampleModelManipulator(True)
    mdata = placed(mimic)
    kept = [SE3(M) for M in mdata.oMf]
    for call in (lambda: velkor.computeJointKinematicRegressor(mimic, mdata, 1, RF.LOCAL),
                 lambda: velkor.computeJointKinematicRegressor(mimic, mdata, 1, RF.LOCAL, SE3.Identity()),
                 lambda: velkor.computeFrameKinematicRegressor(mimic, mdata, 1, RF.LOCAL)):
        with raises_exactly(RuntimeError, MIMIC_MESSAGE):
            call()
    assert all(M == K for M, K in zip(mdata.oMf, kept))
