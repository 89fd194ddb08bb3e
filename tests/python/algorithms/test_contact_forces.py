"""Frictional point contacts from Python: computeContactForces (proximal fixed point, one contact at a time,
projected onto its Coulomb cone) and contactInverseDynamics (the torques under those contact forces)."""
import numpy as np
import pytest

import velkor as vk

CONTACT_3D = vk.ContactType.CONTACT_3D


@pytest.fixture
def foot():
    """The humanoid's right foot as one point contact, with the placements computed at a random q."""
    model = vk.buildSampleModelHumanoid()
    data = model.createData()
    np.random.seed(5)
    q = vk.randomConfiguration(model)
    vk.computeJointJacobians(model, data, q)
    contact = vk.RigidConstraintModel(CONTACT_3D, model, model.getJointId("rleg_wrist2_joint"), vk.SE3.Identity())
    return model, data, q, contact


def solve(foot, c_ref, max_iter=1000, correction=(0, 0, 0), guess=None):
    model, data, _, contact = foot
    settings = vk.ProximalSettings(1e-12, 1e-6, 1.0, max_iter)
    datas = [contact.createData()]
    impulse = vk.computeContactForces(model, data, np.array(c_ref, float), [contact], datas,
                                      [vk.CoulombFrictionCone(0.5)], np.ones(3), np.array(correction, float),
                                      settings, guess)
    return impulse, settings, datas


@pytest.mark.parametrize("c_ref, max_iter, correction, guess, impulse, iterations, residual", [
    ((0, 0, -1), 1000, (0, 0, 0), None, (0, 0, 1 - 2**-20), 20, 2**-20),        # sticking: 1 - 2^-k
    ((0, 0, -1), 2, (0, 0, 0), None, (0, 0, 0.75), 3, 0.25),                    # stopped by max_iter
    ((0, 0, 1), 1000, (0, 0, 0), None, (0, 0, 0), 1, 0),                        # separating
    ((0, 0, -1), 1000, (0, 0, 0), np.array([0, 0, 1.0]), (0, 0, 1), 1, 0),      # started at the solution
    ((1, 0, -1), 1, (0, 0, 0), None, (-0.2, 0, 0.4), 2, None),                  # sliding, first sweep
    ((1, 0, 0), 2, (0, 0, -1), None, (-0.32, 0, 0.64), 3, None),                # only c_ref + correction enters
    ((1, 0, -1), 1000, (0, 0, 0), None, (-0.5, 0, 1), None, None),              # on the cone's boundary
])
def test_contact_forces_of_one_contact(foot, c_ref, max_iter, correction, guess, impulse, iterations, residual):
    result, settings, datas = solve(foot, c_ref, max_iter, correction, guess)
    np.testing.assert_allclose(result, impulse, atol=1e-5 if iterations is None else 1e-12)
    if iterations is not None:
        assert settings.iter == iterations
    if residual is not None:
        assert settings.relative_residual == pytest.approx(residual, abs=1e-15)
    np.testing.assert_array_equal(result, foot[1].impulse_c)
    assert datas[0].oMc1 == foot[1].oMi[foot[3].joint1_id]  # placements refreshed in the list items


def test_contact_forces_refuse_bad_arguments(foot):
    model, data, _, contact = foot
    cone, datas = vk.CoulombFrictionCone(0.5), [contact.createData()]
    before = data.impulse_c.copy()
    cases = [
        (dict(R=np.ones(6), correction=np.zeros(6)), "expected 2, got 1\nhint: contact_models.size()"),
        (dict(R=np.ones(3), correction=np.zeros(4)), "constraint_correction.size() is different from problem_size"),
        (dict(R=np.ones(3), correction=np.zeros(3), c_ref=np.zeros(2)), "c_ref.size() is different from problem_size"),
        (dict(R=np.ones(3), correction=np.zeros(3), cones=[cone, cone]), "cones.size() is different from n_contacts"),
        (dict(R=np.ones(3), correction=np.zeros(3), guess=np.zeros(4)), "data.impulse_c.size() is different"),
        (dict(R=np.ones(3), correction=np.zeros(3), mu=0.0), "mu has to be strictly positive"),
    ]
    for case, message in cases:
        settings = vk.ProximalSettings(1e-12, 1e-6, case.get("mu", 1.0), 100)
        with pytest.raises(ValueError) as info:
            vk.computeContactForces(model, data, case.get("c_ref", np.zeros(3)), [contact], datas,
                                    case.get("cones", [cone]), case["R"], case["correction"], settings,
                                    case.get("guess"))
        assert message in str(info.value), message
        np.testing.assert_array_equal(data.impulse_c, before)  # nothing written


def two_body_contact(model):
    """The right hand pressing on the left hand, forces in world axes."""
    return vk.RigidConstraintModel(CONTACT_3D, model, model.getJointId("rarm_wrist2_joint"), vk.SE3.Random(),
                                   model.getJointId("larm_wrist2_joint"), vk.SE3.Random(),
                                   vk.ReferenceFrame.LOCAL_WORLD_ALIGNED)


@pytest.mark.parametrize("two_bodies", [False, True])
def test_contact_inverse_dynamics(foot, two_bodies):
    model, data, q, contact = foot
    if two_bodies:  # the reaction acts on the second body, whatever the axes of the force
        contact = two_body_contact(model)
    a, dt = np.random.rand(model.nv), 1e-3
    J = vk.getConstraintJacobian(model, data, contact, contact.createData())
    # A motion that drives the contact point into the surface and along it in the next step.
    v = np.linalg.pinv(J) @ np.array([0.1, 0.05, -1.0]) - dt * a
    cones, R, correction = [vk.CoulombFrictionCone(0.7)], np.full(3, 1e-3), np.zeros(3)
    settings = vk.ProximalSettings(1e-12, 1e-9, 1e-6, 200)
    guess = np.array([0.1, 0.2, 3.0])
    tau = vk.contactInverseDynamics(model, data, q, v, a, dt, [contact], [contact.createData()], cones, R,
                                    correction, settings, guess)
    lam = data.lambda_c.copy()
    assert np.linalg.norm(lam) > 1  # a pressing contact: the check below sees the forces
    np.testing.assert_allclose(lam, data.impulse_c / dt)
    expected = vk.rnea(model, model.createData(), q, v, a) - J.T @ lam  # the contact force acts through J^T
    np.testing.assert_allclose(tau, expected, atol=1e-8)
    # The impulses are those of computeContactForces for the next-step velocities and the scaled guess.
    again = vk.ProximalSettings(1e-12, 1e-9, 1e-6, 200)
    impulse = vk.computeContactForces(model, data, J @ (v + dt * a), [contact], [contact.createData()], cones, R,
                                      correction, again, guess * dt)
    np.testing.assert_allclose(impulse, lam * dt, atol=1e-14)
    # No contact: plain inverse dynamics.
    empty = vk.contactInverseDynamics(model, data, q, v, a, dt, [], [], [], np.zeros(0), np.zeros(0), settings)
    np.testing.assert_allclose(empty, vk.rnea(model, model.createData(), q, v, a), atol=1e-10)
    with pytest.raises(ValueError, match="dt should be positive"):
        vk.contactInverseDynamics(model, data, q, v, a, 0.0, [contact], [contact.createData()], cones, R,
                                  correction, settings)
    with pytest.raises(ValueError, match="a.size"):
        vk.contactInverseDynamics(model, data, q, v, a[:3], dt, [contact], [contact.createData()], cones, R,
                                  correction, settings)
