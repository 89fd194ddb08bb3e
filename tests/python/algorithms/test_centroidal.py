"""Centroidal momentum and map from Python: the eight overloads with their keywords, overload selection by
count, results as copies (Force and 6 x nv arrays, squeezed for one column), mimic refusal of the two map
time variations only, bad sizes and foreign Data refused, and the identities hg = Ag v, dhg = dAg v + Ag a
with dhg and dAg against finite differences along the motion."""
import numpy as np
import pytest

import velkor
from algorithm_models import MIMIC_MESSAGE, state, models


MODELS = models("manipulator", "manipulator mimic", "humanoid", "humanoidRandom mimic")


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


def test_momentum_and_map(model):
    q, v, _ = state(model)
    data, stored = model.createData(), model.createData()
    hg = velkor.computeCentroidalMomentum(model, data, q, v)
    assert isinstance(hg, velkor.Force)
    Ag = velkor.ccrba(model=model, data=data, q=q, v=v)
    assert Ag.shape == (6, model.nv)
    assert np.allclose(Ag @ v, hg.vector)
    assert np.allclose(data.hg.vector, hg.vector)
    assert np.allclose(velkor.computeCentroidalMap(model, stored, q), Ag)
    # The linear momentum is the total mass times the velocity of the centre of mass.
    com = model.createData()
    velkor.centerOfMass(model, com, q, v)
    assert np.allclose(hg.linear, velkor.computeTotalMass(model) * com.vcom[0])
    assert data.Ig.mass == pytest.approx(velkor.computeTotalMass(model))
    # The two-argument form reads the state left in data.
    velkor.forwardKinematics(model, stored, q, v)
    assert velkor.computeCentroidalMomentum(model, stored).isApprox(hg)
    # Copies: changing the results leaves data alone.
    Ag[:] = 0
    hg.linear = np.zeros(3)
    assert not np.allclose(data.Ag, 0) and not np.allclose(data.hg.linear, 0)


def test_time_variations(model):
    q, v, a = state(model, 1)
    data = model.createData()
    dhg = velkor.computeCentroidalMomentumTimeVariation(model, data, q, v, a)
    eps = 1e-6

    def momentum(t):
        qt = velkor.integrate(model, q, t * v + 0.5 * t * t * a)
        return velkor.computeCentroidalMomentum(model, model.createData(), qt, v + t * a).vector

    assert np.allclose(dhg.vector, (momentum(eps) - momentum(-eps)) / (2 * eps), atol=1e-5)
    stored = model.createData()
    velkor.forwardKinematics(model, stored, q, v, a)
    assert velkor.computeCentroidalMomentumTimeVariation(model=model, data=stored).isApprox(dhg)
    if model.mimicking_joints:
        for f in (velkor.dccrba, velkor.computeCentroidalMapTimeVariation):
            before = data.dAg.copy()
            with pytest.raises(RuntimeError, match="^" + MIMIC_MESSAGE + "$"):
                f(model, data, q, v)
            with pytest.raises(RuntimeError, match="^" + MIMIC_MESSAGE + "$"):
                f(model=model, data=data, q=q, v=v)
            assert np.array_equal(data.dAg, before)
        return
    dAg = velkor.dccrba(model, data, q, v)

    def centroidal_map(t):
        return velkor.computeCentroidalMap(model, model.createData(), velkor.integrate(model, q, t * v))

    assert np.allclose(dAg, (centroidal_map(eps) - centroidal_map(-eps)) / (2 * eps), atol=1e-5)
    assert np.allclose(dAg @ v + data.Ag @ a, dhg.vector)
    assert np.allclose(velkor.computeCentroidalMapTimeVariation(model, data, q, v), dAg)


def test_overload_selection_and_errors(argument_error):
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    q, v, a = state(model)
    with argument_error():
        velkor.computeCentroidalMomentum(model, data, q)
    with argument_error():
        velkor.computeCentroidalMomentumTimeVariation(model, data, q, v)
    with argument_error():
        velkor.ccrba(model, data, q)
    for call in (lambda: velkor.computeCentroidalMomentum(model, data, q[:-1], v),
                 lambda: velkor.computeCentroidalMomentumTimeVariation(model, data, q, v, a[:-1]),
                 lambda: velkor.ccrba(model, data, q, v[:-1]),
                 lambda: velkor.computeCentroidalMap(model, data, np.zeros(model.nq + 2)),
                 lambda: velkor.dccrba(model, data, q, v[:-1]),
                 lambda: velkor.computeCentroidalMapTimeVariation(model, data, q[:-1], v)):
        with pytest.raises(ValueError):
            call()
    other = velkor.buildSampleModelManipulator().createData()
    for call in (lambda: velkor.computeCentroidalMomentum(model, other),
                 lambda: velkor.ccrba(model, other, q, v), lambda: velkor.dccrba(model, other, q, v)):
        with pytest.raises(ValueError):
            call()


def test_one_and_zero_velocity_columns():
    one = velkor.Model()
    j = one.addJoint(0, velkor.JointModelRZ(), velkor.SE3.Random(), "joint")
    one.appendBodyToJoint(j, velkor.Inertia.Random(), velkor.SE3.Random())
    data = one.createData()
    assert velkor.ccrba(one, data, np.array([0.2]), np.array([1.0])).shape == (6,)
    assert velkor.dccrba(one, data, np.array([0.2]), np.array([1.0])).shape == (6,)
    empty = velkor.Model()
    data = empty.createData()
    assert velkor.computeCentroidalMap(empty, data, np.zeros(0)).shape == (6, 0)
    assert np.all(np.isfinite(velkor.computeCentroidalMomentum(empty, data, np.zeros(0), np.zeros(0)).vector))
