"""computeAllTerms from Python: keywords, None result, mimic refusal (by position and by keyword), bad sizes and
foreign Data refused with data.M untouched, the symmetric M, and the terms against the separate functions."""
import numpy as np
import pytest

import velkor
from algorithm_models import MIMIC_MESSAGE


@pytest.mark.parametrize("build", [velkor.buildSampleModelManipulator, velkor.buildSampleModelHumanoid,
                                   velkor.buildSampleModelHumanoidRandom])
def test_terms_match_the_separate_functions(build):
    model = build()
    rng = np.random.default_rng(0)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    v = rng.uniform(-1, 1, model.nv)
    data, ref = model.createData(), model.createData()
    data.M[:] = 5.0
    assert velkor.computeAllTerms(model=model, data=data, q=q, v=v) is None
    assert np.array_equal(data.M, data.M.T)
    assert np.allclose(data.nle, velkor.nonLinearEffects(model, ref, q, v))
    assert np.allclose(data.g, velkor.computeGeneralizedGravity(model, ref, q))
    # M against inverse dynamics, column by column.
    zero = np.zeros(model.nv)
    M = np.column_stack([velkor.rnea(model, ref, q, zero, e) - data.g for e in np.eye(model.nv)])
    assert np.allclose(data.M, M)
    assert np.allclose(data.J, velkor.computeJointJacobians(model, ref, q))
    assert np.allclose(data.Jcom, velkor.jacobianCenterOfMass(model, ref, q))
    assert np.allclose(data.com[0], velkor.centerOfMass(model, ref, q))
    assert np.allclose(data.Ag, velkor.ccrba(model, ref, q, v))
    assert np.allclose(data.hg.vector, ref.hg.vector)
    assert data.kinetic_energy == pytest.approx(velkor.computeKineticEnergy(model, ref, q, v))
    assert data.potential_energy == pytest.approx(velkor.computePotentialEnergy(model, ref, q))


def test_a_model_without_velocities_has_empty_terms():
    model = velkor.Model()
    data = model.createData()
    velkor.computeAllTerms(model, data, np.zeros(0), np.zeros(0))
    assert data.M.shape == (0, 0) and data.nle.shape == (0,) and data.Jcom.shape == (3, 0)
    assert data.mass[0] == 0 and data.kinetic_energy == 0 and data.potential_energy == 0


def test_refusals_leave_data_alone(argument_error):
    mimic = velkor.buildSampleModelManipulator(True)
    data = mimic.createData()
    q = velkor.neutral(mimic)
    v = np.zeros(mimic.nv)
    data.M[:] = 3.0
    for call in (lambda: velkor.computeAllTerms(mimic, data, q, v),
                 lambda: velkor.computeAllTerms(model=mimic, data=data, q=q, v=v),
                 lambda: velkor.computeAllTerms(mimic, data, q, np.zeros(mimic.nv + 4))):
        with pytest.raises(RuntimeError, match="^" + MIMIC_MESSAGE + "$"):
            call()
    assert np.all(data.M == 3.0)
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    data.M[:] = 3.0
    q = velkor.neutral(model)
    with pytest.raises(ValueError):
        velkor.computeAllTerms(model, data, q, np.zeros(model.nv - 1))
    with pytest.raises(ValueError):
        velkor.computeAllTerms(model, data, q[:-1], np.zeros(model.nv))
    with pytest.raises(ValueError):
        velkor.computeAllTerms(model, velkor.buildSampleModelManipulator().createData(), q, np.zeros(model.nv))
    assert np.all(data.M == 3.0)
    with argument_error():
        velkor.computeAllTerms(model, data, q)
