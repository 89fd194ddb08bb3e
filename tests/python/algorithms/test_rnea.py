"""Inverse dynamics from Python: rnea with and without external forces, nonLinearEffects, the generalized gravity,
the static torque and the Coriolis matrix. Overloads and keywords, results as copies, models with mimic joints
accepted, wrong sizes and foreign Data refused with ValueError, and the identities that tie the family
together."""
import numpy as np
import pytest

import velkor
from algorithm_models import models, state


MODELS = models(
    "manipulator",
    "manipulator mimic",
    "humanoid",
    "humanoidRandom mimic",
    "free flyer",
    "spherical ZYX",
    "universal",
    "unbounded revolute",
    "composite",
)


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


def random_forces(model):
    return [velkor.Force.Random() for _ in range(model.njoints)]


def test_family_identities(model):
    data = model.createData()
    q, v, a = state(model)
    zero = np.zeros(model.nv)
    tau = velkor.rnea(model, data, q, v, a)
    nle = velkor.nonLinearEffects(model, data, q, v)
    g = velkor.computeGeneralizedGravity(model, data, q)
    assert tau.shape == (model.nv,)
    assert np.allclose(velkor.rnea(model, data, q, v, zero), nle, atol=1e-10)
    assert np.allclose(velkor.rnea(model, data, q, zero, zero), g, atol=1e-10)
    # rnea is affine in a: the difference is a symmetric positive definite operator applied to a
    assert a.dot(tau - nle) > 0
    C = velkor.computeCoriolisMatrix(model, data, q, v)
    assert C.shape == (model.nv, model.nv)
    assert np.allclose(C @ v, nle - g, atol=1e-9)
    assert np.allclose(velkor.getCoriolisMatrix(model, data), C, atol=1e-12)
    # external forces equal to the forces the bodies need leave nothing for the joints
    fext = random_forces(model)
    assert np.allclose(velkor.computeStaticTorque(model, data, q, fext), velkor.rnea(model, data, q, zero, zero, fext))


def test_results_are_copies_held_in_data():
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q, v, a = state(model)
    tau = velkor.rnea(model, data, q, v, a)
    assert np.array_equal(tau, data.tau)
    kept = tau.copy()
    tau[:] = 0
    assert np.array_equal(data.tau, kept)
    velkor.rnea(model, data, q, v, 2 * a)
    assert np.array_equal(tau, np.zeros(model.nv))
    nle = velkor.nonLinearEffects(model, data, q, v)
    assert np.array_equal(nle, data.nle)
    g = velkor.computeGeneralizedGravity(model, data, q)
    assert np.array_equal(g, data.g)
    C = velkor.computeCoriolisMatrix(model, data, q, v)
    assert np.array_equal(C, data.C)
    C[0, 0] += 1
    assert not np.array_equal(C, data.C)


def test_overloads_keywords_and_force_containers():
    model = velkor.buildSampleModelHumanoidRandom()
    data = model.createData()
    q, v, a = state(model, 3)
    fext = random_forces(model)
    with_list = velkor.rnea(model, data, q, v, a, fext)
    with_vector = velkor.rnea(model, data, q, v, a, velkor.StdVec_Force(fext))
    by_keyword = velkor.rnea(model=model, data=data, q=q, v=v, a=a, fext=fext)
    assert np.array_equal(with_list, with_vector)
    assert np.array_equal(with_list, by_keyword)
    without = velkor.rnea(model=model, data=data, q=q, v=v, a=a)
    assert not np.allclose(with_list, without)
    zero_forces = [velkor.Force.Zero() for _ in range(model.njoints)]
    assert np.allclose(velkor.rnea(model, data, q, v, a, zero_forces), without, atol=1e-12)
    assert np.allclose(velkor.computeStaticTorque(model=model, data=data, q=q, fext=zero_forces),
                       velkor.computeGeneralizedGravity(model=model, data=data, q=q), atol=1e-12)
    assert np.array_equal(velkor.computeCoriolisMatrix(model=model, data=data, q=q, v=v),
                          velkor.getCoriolisMatrix(model=model, data=data))


def test_static_torque_is_gravity_minus_virtual_work():
    # tau . v = g . v - sum_i v_i . fext_i for any velocity v (v_i the body velocities, local frames)
    model = velkor.buildSampleModelHumanoidRandom()
    data = model.createData()
    q, v, _ = state(model, 4)
    fext = random_forces(model)
    tau = velkor.computeStaticTorque(model, data, q, fext)
    assert np.array_equal(tau, data.tau)
    g = velkor.computeGeneralizedGravity(model, data, q)
    velkor.nonLinearEffects(model, data, q, v)  # leaves the body velocities in data.v
    power = sum(data.v[i].dot(fext[i]) for i in range(1, model.njoints))
    assert tau.dot(v) == pytest.approx(g.dot(v) - power, abs=1e-9)


def test_mimic_models_are_accepted_by_all_seven():
    model = velkor.buildSampleModelManipulator(True)
    assert len(model.mimicking_joints) == 1
    data = model.createData()
    q, v, a = state(model, 5)
    fext = random_forces(model)
    for result in (velkor.rnea(model, data, q, v, a), velkor.rnea(model, data, q, v, a, fext),
                   velkor.nonLinearEffects(model, data, q, v), velkor.computeGeneralizedGravity(model, data, q),
                   velkor.computeStaticTorque(model, data, q, fext)):
        assert result.shape == (model.nv,) and np.all(np.isfinite(result))
    C = velkor.computeCoriolisMatrix(model, data, q, v)
    assert np.array_equal(velkor.getCoriolisMatrix(model, data), C)


def test_mimic_torque_is_the_written_out_joint_folded_back():
    # The full manipulator with wrist2 moved by hand as 2.5 wrist1 + 0.75: the mimic model's wrist1 torque is
    # the full wrist1 torque plus 2.5 times the full wrist2 torque (virtual work).
    full = velkor.buildSampleModelManipulator()
    mimic = velkor.transformJointIntoMimic(full, full.getJointId("wrist1_joint"), full.getJointId("wrist2_joint"),
                                           2.5, 0.75)
    q, v, a = state(mimic, 6)
    w1, w2 = full.idx_vs[full.getJointId("wrist1_joint")], full.idx_vs[full.getJointId("wrist2_joint")]
    P = np.zeros((full.nv, mimic.nv))
    for k in range(mimic.nv):
        P[k if k < w2 else k + 1, k] = 1.0
    P[w2, w1] = 2.5
    qf = P @ q
    qf[w2] += 0.75
    tau_full = velkor.rnea(full, full.createData(), qf, P @ v, P @ a)
    assert np.allclose(velkor.rnea(mimic, mimic.createData(), q, v, a), P.T @ tau_full, atol=1e-10)


def test_bad_arguments(argument_error):
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q, v, a = state(model)
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.rnea(model, data, q[:-1], v, a)
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.nonLinearEffects(model, data, q, np.zeros(model.nv + 1))
    with pytest.raises(ValueError, match="wrong argument size"):
        velkor.computeCoriolisMatrix(model, data, q, v[:-1])
    for forces in ([], random_forces(model)[:-1], random_forces(model) + [velkor.Force.Zero()]):
        with pytest.raises(ValueError, match="external forces"):
            velkor.rnea(model, data, q, v, a, forces)
        with pytest.raises(ValueError, match="external forces"):
            velkor.computeStaticTorque(model, data, q, forces)
    other = velkor.buildSampleModelHumanoid().createData()
    for call in (lambda: velkor.rnea(model, other, q, v, a), lambda: velkor.computeGeneralizedGravity(model, other, q),
                 lambda: velkor.getCoriolisMatrix(model, other)):
        with pytest.raises(ValueError):
            call()
    with pytest.raises(ValueError, match="computeCoriolisMatrix"):
        velkor.getCoriolisMatrix(model, model.createData())
    with argument_error():
        velkor.rnea(model, model, q, v, a)
    with argument_error():
        velkor.rnea(model, data, q, v)


def test_docstrings():
    assert "Compute the RNEA, store the result in Data and return it." in velkor.rnea.__doc__
    assert "Compute the RNEA with external forces" in velkor.rnea.__doc__
    assert "Retrives the Coriolis Matrix C(q,v)" in velkor.getCoriolisMatrix.__doc__
    assert "g(q) - J.T f_ext" in velkor.computeStaticTorque.__doc__
