"""Delassus matrices, their damped inverse and the impulse-dynamics derivatives from Python, on the humanoid:
against dense products, the dense inverse and central differences of impulseDynamics."""
import numpy as np
import pytest

import velkor as vk

CONTACT_6D = vk.ContactType.CONTACT_6D
CONTACT_3D = vk.ContactType.CONTACT_3D
LWA = vk.ReferenceFrame.LOCAL_WORLD_ALIGNED


@pytest.fixture
def humanoid():
    model = vk.buildSampleModelHumanoid()
    np.random.seed(5)
    # From NumPy's seeded generator, like the placements below: the library's own generator is shared with
    # every earlier test.
    return model, vk.integrate(model, vk.neutral(model), np.random.uniform(-1, 1, model.nv))


def random_placement():
    # From NumPy's seeded generator: the result must not depend on which tests drew from the library's one.
    return vk.SE3(vk.exp3(np.random.uniform(-1, 1, 3)), np.random.uniform(-1, 1, 3))


def contact_sets(model):
    jid = model.getJointId
    placement = random_placement()
    return {
        "feet as frames": [vk.RigidConstraintModel(CONTACT_6D, model, jid(f), placement)
                           for f in ("rleg_wrist2_joint", "lleg_wrist2_joint")],
        "foot point and hand on hand": [
            vk.RigidConstraintModel(CONTACT_3D, model, jid("rleg_wrist2_joint"), placement, LWA),
            vk.RigidConstraintModel(CONTACT_6D, model, jid("rarm_wrist2_joint"), placement,
                                    jid("larm_wrist2_joint"), random_placement(), LWA)],
    }


def dense_delassus(model, q, cms):
    data = model.createData()
    vk.computeJointJacobians(model, data, q)
    J = vk.getConstraintsJacobian(model, data, cms, [c.createData() for c in cms])
    M = vk.crba(model, data, q)
    M = np.triu(M) + np.triu(M, 1).T
    return J @ np.linalg.solve(M, J.T)


def test_delassus_and_damped_inverse_match_dense_products(humanoid):
    model, q = humanoid
    data = model.createData()
    for name, cms in contact_sets(model).items():
        datas = [c.createData() for c in cms]
        G = dense_delassus(model, q, cms)
        delassus = vk.computeDelassusMatrix(model, data, q, cms, datas)
        np.testing.assert_allclose(delassus, G, atol=1e-9, err_msg=name)
        np.testing.assert_array_equal(delassus, delassus.T)
        assert not np.allclose(datas[0].oMc1.translation, 0), name  # list items written back
        mu = 0.1
        identity = np.eye(G.shape[0])
        damped = vk.computeDelassusMatrix(model, data, q, cms, datas, mu)
        np.testing.assert_allclose(damped, G @ np.linalg.inv(identity + mu * G), atol=1e-9, err_msg=name)
        inverse = vk.computeDampedDelassusMatrixInverse(model, data, q, cms, datas, mu)
        np.testing.assert_allclose(inverse, np.linalg.inv(G + mu * identity), atol=1e-7, err_msg=name)
        scaled = vk.computeDampedDelassusMatrixInverse(model, data, q, cms, datas, mu, scaled=True)
        np.testing.assert_allclose(scaled, mu * np.linalg.inv(G + mu * identity), atol=1e-8, err_msg=name)


def test_delassus_refusals(humanoid):
    model, q = humanoid
    data = model.createData()
    cms = contact_sets(model)["feet as frames"]
    datas = [c.createData() for c in cms]
    assert vk.computeDelassusMatrix(model, data, q, [], []).shape == (0, 0)
    with pytest.raises(ValueError, match="mu is too small."):  # the registered default damping
        vk.computeDampedDelassusMatrixInverse(model, data, q, cms, datas)
    with pytest.raises(ValueError, match="mu has to be positive"):
        vk.computeDelassusMatrix(model, data, q, cms, datas, -1.0)
    with pytest.raises(ValueError, match="contact models and data size are not the same"):
        vk.computeDelassusMatrix(model, data, q, cms, datas[:1])
    with pytest.raises(ValueError, match="joint configuration vector"):
        vk.computeDelassusMatrix(model, data, q[:-1], cms, datas)
    # A joint index beyond the model is refused before anything is read or written, by both functions.
    vk.computeDelassusMatrix(model, data, q, cms, datas)
    placement = data.oMi[1].copy()
    bad = vk.RigidConstraintModel(CONTACT_6D, model, model.getJointId("rleg_wrist2_joint"), vk.SE3.Identity())
    bad.joint1_id = model.njoints
    for call in (vk.computeDelassusMatrix, vk.computeDampedDelassusMatrixInverse):
        with pytest.raises(ValueError, match="joint1_id is not valid."):
            call(model, data, q * 0.5, [bad, cms[1]], datas, 1.0)
    assert data.oMi[1] == placement
    mimic = vk.buildSampleModelManipulator(True)
    for call in (vk.computeDelassusMatrix, vk.computeDampedDelassusMatrixInverse):
        with pytest.raises(RuntimeError, match="does not support Joint Mimic"):
            call(mimic, mimic.createData(), vk.neutral(mimic), [], [], 1.0)
    with pytest.raises(RuntimeError, match="does not support Joint Mimic"):
        vk.computeImpulseDynamicsDerivatives(mimic, mimic.createData(), [], [])


@pytest.mark.parametrize("name, gain", [("feet as frames", 0.0), ("foot point and hand on hand", 2.0)])
def test_impulse_dynamics_derivatives_match_differences(humanoid, name, gain):
    model, q = humanoid
    cms = contact_sets(model)[name]
    for cm in cms:  # a proportional gain: the impact aims at -r J v - Kp placement error
        cm.corrector.Kp = np.full(6 if cm.type == CONTACT_6D else 3, gain)
    v = np.random.rand(model.nv)
    r = 0.5
    data = model.createData()
    datas = [c.createData() for c in cms]
    with pytest.raises(ValueError, match="impulseDynamics should have been called before"):
        vk.computeImpulseDynamicsDerivatives(model, data, cms, datas, r)
    vk.impulseDynamics(model, data, q, v, cms, datas, r)
    vk.computeImpulseDynamicsDerivatives(model, data, cms, datas, r)
    nc = sum(6 if cm.type == CONTACT_6D else 3 for cm in cms)
    assert data.ddq_dq.shape == (model.nv, model.nv) and data.dlambda_dq.shape == (nc, model.nv)

    def impulse(qq, vv):
        work = model.createData()
        dq_after = vk.impulseDynamics(model, work, qq, vv, cms, [c.createData() for c in cms], r).copy()
        return dq_after - vv, work.impulse_c.copy()

    h = 1e-6
    for column in (0, 4, 9, model.nv - 1):
        e = h * np.eye(model.nv)[column]
        (dv_p, l_p), (dv_m, l_m) = impulse(vk.integrate(model, q, e), v), impulse(vk.integrate(model, q, -e), v)
        np.testing.assert_allclose(data.ddq_dq[:, column], (dv_p - dv_m) / (2 * h), atol=1e-5)
        np.testing.assert_allclose(data.dlambda_dq[:, column], (l_p - l_m) / (2 * h), atol=1e-5)
        (dv_p, l_p), (dv_m, l_m) = impulse(q, v + e), impulse(q, v - e)
        np.testing.assert_allclose(data.ddq_dv[:, column], (dv_p - dv_m) / (2 * h), atol=1e-5)
        np.testing.assert_allclose(data.dlambda_dv[:, column], (l_p - l_m) / (2 * h), atol=1e-5)
    with pytest.raises(ValueError, match="coeff of restitution"):
        vk.computeImpulseDynamicsDerivatives(model, data, cms, datas, 2.0)
