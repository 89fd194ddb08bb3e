"""Constrained and impulse dynamics from Python on the humanoid standing on its feet: the constraint-Jacobian
forms of forwardDynamics and impulseDynamics, the KKT inverse, impulseDynamics over constraint models, the
constraint Jacobians and the constrained-dynamics derivatives."""
import numpy as np
import pytest

import velkor as vk

CONTACT_6D = vk.ContactType.CONTACT_6D
CONTACT_3D = vk.ContactType.CONTACT_3D


@pytest.fixture
def standing():
    model = vk.buildSampleModelHumanoid()
    feet = [model.getJointId("rleg_wrist2_joint"), model.getJointId("lleg_wrist2_joint")]
    contact_models = [vk.RigidConstraintModel(CONTACT_6D, model, f, vk.SE3.Identity()) for f in feet]
    np.random.seed(3)
    q = vk.randomConfiguration(model)
    return model, contact_models, q


def jacobian(model, contact_models, q):
    data = model.createData()
    vk.computeJointJacobians(model, data, q)
    return vk.getConstraintsJacobian(model, data, contact_models, [c.createData() for c in contact_models])


def test_constraint_jacobians(standing):
    model, contact_models, q = standing
    data = model.createData()
    vk.computeJointJacobians(model, data, q)
    point = vk.RigidConstraintModel(CONTACT_3D, model, contact_models[0].joint1_id, vk.SE3.Identity())
    cms = contact_models + [point]
    datas = [c.createData() for c in cms]
    J = vk.getConstraintsJacobian(model, data, cms, datas)
    assert J.shape == (15, model.nv)
    for rows, cm, cd in zip((slice(0, 6), slice(6, 12), slice(12, 15)), cms, datas):
        np.testing.assert_array_equal(J[rows], vk.getConstraintJacobian(model, data, cm, cd))
    np.testing.assert_array_equal(J[12:15], J[0:3])  # the point of frame 1 in local axes
    assert not np.allclose(datas[0].oMc1.translation, 0)  # placements written back into the list items
    assert vk.getConstraintsJacobian(model, data, [], []).shape == (0, model.nv)
    with pytest.raises(ValueError):  # fewer datas than models
        vk.getConstraintsJacobian(model, data, cms, datas[:1])


def test_forward_dynamics_with_a_jacobian(standing):
    model, contact_models, q = standing
    data = model.createData()
    v, tau = np.random.rand(model.nv), np.random.rand(model.nv)
    J = jacobian(model, contact_models, q)
    gamma = np.random.rand(12)
    for damping in (0, 1e-3):
        ddq = vk.forwardDynamics(model, data, q, v, tau, J, gamma, damping)
        np.testing.assert_allclose(J @ ddq + gamma + damping * data.lambda_c, 0, atol=1e-9)
        M = np.triu(data.M) + np.triu(data.M, 1).T
        np.testing.assert_allclose(M @ ddq, tau - data.nle + J.T @ data.lambda_c, atol=1e-8)
        K = np.block([[M, J.T], [J, -damping * np.eye(12)]])
        inverse = vk.getKKTContactDynamicMatrixInverse(model, data, J)
        np.testing.assert_allclose(inverse @ K, np.eye(model.nv + 12), atol=1e-8)
        np.testing.assert_allclose(vk.computeKKTContactDynamicMatrixInverse(model, data, q, J, damping), inverse,
                                   atol=1e-9)
    # The form without q reads what computeAllTerms left; the result is a copy.
    vk.computeAllTerms(model, data, q, v)
    ddq = vk.forwardDynamics(model, data, tau, J, gamma)
    ddq[:] = 0
    assert np.linalg.norm(data.ddq) > 0
    with pytest.raises(ValueError, match="J.rows\\(\\) is different from gamma.size\\(\\)"):
        vk.forwardDynamics(model, data, q, v, tau, J, gamma[:3])
    with pytest.raises(ValueError, match="linearly dependent"):
        vk.forwardDynamics(model, data, q, v, tau, np.vstack([J, J[:1]]), np.append(gamma, gamma[0]))
    with pytest.raises(ValueError, match="KKTMatrix_inv.cols"):
        vk.getKKTContactDynamicMatrixInverse(model, data, J[:4])


def test_impulse_dynamics_with_a_jacobian(standing):
    model, contact_models, q = standing
    data = model.createData()
    v = np.random.rand(model.nv)
    J = jacobian(model, contact_models, q)
    for r in (0, 1, 0.5):
        after = vk.impulseDynamics(model, data, q, v, J, r)  # the form with q: the matrix is no restitution
        np.testing.assert_allclose(J @ after, -r * J @ v, atol=1e-9)
        np.testing.assert_array_equal(after, data.dq_after)
    expected = vk.impulseDynamics(model, data, q, v, J, 1.0)
    vk.crba(model, data, q, vk.Convention.WORLD)
    np.testing.assert_allclose(vk.impulseDynamics(model, data, v, J, 1.0, 0.0), expected, atol=1e-12)


def test_impulse_dynamics_over_constraint_models(standing):
    model, contact_models, q = standing
    data = model.createData()
    v = np.random.rand(model.nv)
    J = jacobian(model, contact_models, q)
    datas = [c.createData() for c in contact_models]
    vk.initConstraintDynamics(model, data, contact_models)
    after = vk.impulseDynamics(model, data, q, v, contact_models, datas)
    np.testing.assert_allclose(J @ after, 0, atol=1e-9)
    np.testing.assert_allclose(after, vk.impulseDynamics(model, data, q, v, contact_models, datas, 0.0,
                                                         vk.ProximalSettings()))
    np.testing.assert_allclose(datas[0].contact_force.vector, data.impulse_c[:6])  # the list items got them
    bounce = vk.impulseDynamics(model, data, q, v, contact_models, datas, 1)
    np.testing.assert_allclose(J @ bounce, -J @ v, atol=1e-9)
    # Held twice (a frame and a point on the same foot): refused undamped, solved with proximal damping.
    twice = contact_models + [vk.RigidConstraintModel(CONTACT_3D, model, contact_models[0].joint1_id,
                                                      vk.SE3.Identity())]
    twice_datas = [c.createData() for c in twice]
    with pytest.raises(ValueError, match="linearly dependent"):
        vk.impulseDynamics(model, data, q, v, twice, twice_datas)
    settings = vk.ProximalSettings(1e-12, 1e-10, 1e-4, 1000)
    after = vk.impulseDynamics(model, data, q, v, twice, twice_datas, 0, settings)
    assert np.all(np.isfinite(after))
    np.testing.assert_allclose(J @ after, 0, atol=1e-6)
    with pytest.raises(TypeError):  # a tuple of datas is not a list
        vk.impulseDynamics(model, data, q, v, contact_models, tuple(datas))


def test_impulse_dynamics_reaches_the_desired_contact_velocity(standing):
    model, contact_models, q = standing
    data = model.createData()
    v = np.random.rand(model.nv)
    J = jacobian(model, contact_models, q)
    desired = np.random.rand(12)
    for k, cm in enumerate(contact_models):
        cm.desired_contact_velocity = vk.Motion(desired[6 * k:6 * k + 6])
    datas = [c.createData() for c in contact_models]
    after = vk.impulseDynamics(model, data, q, v, contact_models, datas)
    np.testing.assert_allclose(J @ after, desired, atol=1e-9)
    # The placement error the proportional gain acts on is left in the constraint datas.
    contact_models[0].corrector.Kp = np.full(6, 2.0)
    corrected = vk.impulseDynamics(model, data, q, v, contact_models, datas, 0.5)
    error = datas[0].contact_placement_error.vector
    np.testing.assert_allclose(J[:6] @ corrected, -0.5 * J[:6] @ v + desired[:6] - 2.0 * error, atol=1e-9)
    np.testing.assert_allclose(J[6:] @ corrected, -0.5 * J[6:] @ v + desired[6:], atol=1e-9)


def test_point_contact_holds_the_moving_point(standing):
    # The foot point moves (random v): in local and in world axes its classical acceleration after the step is
    # zero, and the two give one motion with forces that differ by the foot's rotation.
    model, contact_models, q = standing
    foot, placement = contact_models[0].joint1_id, vk.SE3.Random()
    v, tau = np.random.rand(model.nv), np.random.rand(model.nv)
    world = vk.ReferenceFrame.LOCAL_WORLD_ALIGNED
    results = []
    for rf in (vk.ReferenceFrame.LOCAL, world):
        point = vk.RigidConstraintModel(CONTACT_3D, model, foot, placement, rf)
        data, datas = model.createData(), [point.createData()]
        ddq = vk.constraintDynamics(model, data, q, v, tau, [point], datas)
        results.append((ddq, data.lambda_c.copy(), datas[0].oMc1.rotation))
        data = model.createData()
        vk.forwardKinematics(model, data, q, v, ddq)
        assert np.linalg.norm(vk.getFrameVelocity(model, data, foot, placement, world).linear) > 0.1
        np.testing.assert_allclose(vk.getFrameClassicalAcceleration(model, data, foot, placement, world).linear,
                                   0, atol=1e-8, err_msg=str(rf))
    (ddq, force, rotation), (aligned_ddq, aligned_force, _) = results
    np.testing.assert_allclose(ddq, aligned_ddq, rtol=1e-9, atol=1e-9)
    np.testing.assert_allclose(rotation @ force, aligned_force, rtol=1e-9, atol=1e-9)


def test_constraint_dynamics_derivatives(standing):
    model, contact_models, q = standing
    data = model.createData()
    datas = [c.createData() for c in contact_models]
    v, tau = np.random.rand(model.nv), np.random.rand(model.nv)
    with pytest.raises(RuntimeError, match="constraintDynamics to be called first"):
        vk.computeConstraintDynamicsDerivatives(model, data, contact_models, datas)
    vk.constraintDynamics(model, data, q, v, tau, contact_models, datas)
    result = vk.computeConstraintDynamicsDerivatives(model, data, contact_models, datas)
    assert len(result) == 6
    ddq_dq, ddq_dv, ddq_dtau, dlambda_dq, dlambda_dv, dlambda_dtau = result
    assert ddq_dq.shape == (model.nv, model.nv) and dlambda_dtau.shape == (12, model.nv)
    np.testing.assert_array_equal(ddq_dq, data.ddq_dq)
    # With respect to tau: the blocks of the KKT inverse.
    J = jacobian(model, contact_models, q)
    inverse = vk.computeKKTContactDynamicMatrixInverse(model, model.createData(), q, J)
    np.testing.assert_allclose(ddq_dtau, inverse[:model.nv, :model.nv], atol=1e-6)
    np.testing.assert_allclose(dlambda_dtau, -inverse[model.nv:, :model.nv], atol=1e-5)
    # With respect to v: a central difference.
    h, column = 1e-4, 7
    work = model.createData()
    plus = vk.constraintDynamics(model, work, q, v + h * np.eye(model.nv)[column], tau, contact_models, datas)
    minus = vk.constraintDynamics(model, work, q, v - h * np.eye(model.nv)[column], tau, contact_models, datas)
    np.testing.assert_allclose(ddq_dv[:, column], (plus - minus) / (2 * h), atol=1e-5)
    del data
    assert np.all(np.isfinite(ddq_dq))  # the arrays keep their Data alive


def test_models_with_mimic_joints_are_refused():
    model = vk.buildSampleModelManipulator(True)
    data = model.createData()
    q, v = vk.neutral(model), np.zeros(model.nv)
    J, gamma = np.zeros((3, model.nv)), np.zeros(3)
    ddq = data.ddq.copy()
    calls = [
        lambda: vk.forwardDynamics(model, data, q, v, v, J, gamma),
        lambda: vk.forwardDynamics(model, data, v, J, gamma),
        lambda: vk.impulseDynamics(model, data, q, v, J),
        lambda: vk.impulseDynamics(model, data, v, J, 0.0, 0.0),
        lambda: vk.computeKKTContactDynamicMatrixInverse(model, data, q, J),
        lambda: vk.getKKTContactDynamicMatrixInverse(model, data, J),
        lambda: vk.impulseDynamics(model, data, q, v, [], []),
        lambda: vk.getConstraintsJacobian(model, data, [], []),
        lambda: vk.computeConstraintDynamicsDerivatives(model, data, [], []),
    ]
    for index, call in enumerate(calls):
        with pytest.raises(RuntimeError, match="does not support Joint Mimic"):
            call()
        assert np.array_equal(data.ddq, ddq), index
