"""Energies from Python: the six overloads and their keywords, the Data properties, mimic refusal of every form,
bad sizes and foreign Data refused, and first principles: 1/2 v^T M v and the gravity torques as the gradient
of the potential energy."""
import numpy as np
import pytest

import velkor
from algorithm_models import MIMIC_MESSAGE, models

MODELS = models("manipulator", "humanoid", "humanoidRandom")


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


def state(model, seed=0):
    rng = np.random.default_rng(seed)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    return q, rng.uniform(-1, 1, model.nv)


def test_energies(model):
    q, v = state(model)
    data = model.createData()
    kinetic = velkor.computeKineticEnergy(model, data, q, v)
    assert isinstance(kinetic, float) and kinetic == data.kinetic_energy
    assert velkor.computeKineticEnergy(model=model, data=data) == kinetic
    M = model.createData()
    velkor.computeAllTerms(model, M, q, v)
    assert kinetic == pytest.approx(0.5 * v @ M.M @ v)
    potential = velkor.computePotentialEnergy(model, data, q)
    assert potential == data.potential_energy == velkor.computePotentialEnergy(model, data)
    mechanical = velkor.computeMechanicalEnergy(model=model, data=data, q=q, v=v)
    assert mechanical == data.mechanical_energy == pytest.approx(kinetic + potential)
    assert velkor.computeMechanicalEnergy(model, data) == mechanical
    # The gravity torques are the gradient of the potential.
    eps = 1e-6
    for k in range(model.nv):
        dq = np.zeros(model.nv)
        dq[k] = eps
        plus = velkor.computePotentialEnergy(model, data, velkor.integrate(model, q, dq))
        minus = velkor.computePotentialEnergy(model, data, velkor.integrate(model, q, -dq))
        assert (plus - minus) / (2 * eps) == pytest.approx(M.g[k], abs=1e-5)


def test_mimic_refusal_and_errors(argument_error):
    mimic = velkor.buildSampleModelManipulator(True)
    data = mimic.createData()
    q, v = state(mimic)
    for call in (lambda: velkor.computeKineticEnergy(mimic, data, q, v), lambda: velkor.computeKineticEnergy(mimic, data),
                 lambda: velkor.computePotentialEnergy(mimic, data, q), lambda: velkor.computePotentialEnergy(mimic, data),
                 lambda: velkor.computeMechanicalEnergy(mimic, data, q, v),
                 lambda: velkor.computeMechanicalEnergy(model=mimic, data=data)):
        with pytest.raises(RuntimeError, match="^" + MIMIC_MESSAGE + "$"):
            call()
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    q, v = state(model)
    with pytest.raises(ValueError):
        velkor.computeKineticEnergy(model, data, q, v[:-1])
    with pytest.raises(ValueError):
        velkor.computePotentialEnergy(model, data, q[:-1])
    with argument_error():
        velkor.computePotentialEnergy(model, data, q, v, v)
    with pytest.raises(ValueError):
        velkor.computeKineticEnergy(model, velkor.buildSampleModelManipulator().createData())
