"""The cholesky submodule: decompose, solve and computeMinv against dense linear algebra, their capitalised
keywords, the refusal of mimic models, wrong sizes, and solving on a Data that holds no factorisation."""
import numpy as np
import pytest

import velkor
from velkor import cholesky
from algorithm_models import MIMIC_MESSAGE, models


MODELS = models("manipulator", "humanoid", "humanoidRandom")


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


def factorised(model, seed=0):
    np.random.seed(seed)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    data = model.createData()
    M = velkor.crba(model, data, q)
    return data, M


def test_decompose_solve_and_inverse(model):
    data, M = factorised(model)
    U = cholesky.decompose(model, data)
    assert np.array_equal(U, data.U)
    assert np.allclose(np.triu(U), U) and np.array_equal(np.diag(U), np.ones(model.nv))
    assert np.allclose(U @ np.diag(data.D) @ U.T, M, atol=1e-10)
    y = np.random.default_rng(1).uniform(-1, 1, model.nv)
    y_copy = y.copy()
    x = cholesky.solve(model, data, y)
    assert np.array_equal(y, y_copy)
    assert np.allclose(M @ x, y, atol=1e-9)
    assert np.allclose(cholesky.solve(Model=model, Data=data, v=y), x)
    Minv = cholesky.computeMinv(model, data)
    assert np.array_equal(Minv, Minv.T)
    assert np.allclose(Minv @ M, np.eye(model.nv), atol=1e-9)
    assert np.array_equal(data.Minv, Minv)
    assert np.array_equal(cholesky.computeMinv(Model=model, Data=data), Minv)


def test_keywords_are_capitalised(argument_error):
    model = velkor.buildSampleModelManipulator()
    data, _ = factorised(model)
    with argument_error():
        cholesky.solve(model=model, data=data, v=np.zeros(model.nv))
    with argument_error():
        cholesky.decompose(model=model, data=data)
    assert cholesky.decompose(Model=model, Data=data).shape == (model.nv, model.nv)


def test_refusals(raises_exactly):
    mimic = velkor.buildSampleModelManipulator(True)
    mdata = mimic.createData()
    velkor.crba(mimic, mdata, velkor.neutral(mimic))
    for call in (
        lambda: cholesky.decompose(mimic, mdata),
        lambda: cholesky.solve(mimic, mdata, np.zeros(mimic.nv)),
        lambda: cholesky.computeMinv(mimic, mdata),
    ):
        with raises_exactly(RuntimeError, MIMIC_MESSAGE):
            call()

    model = velkor.buildSampleModelHumanoid()
    fresh = model.createData()
    with pytest.raises(RuntimeError, match="not available"):
        cholesky.solve(model, fresh, np.ones(model.nv))
    with pytest.raises(RuntimeError, match="not available"):
        cholesky.computeMinv(model, fresh)

    data, _ = factorised(model)
    cholesky.decompose(model, data)
    message = f"wrong argument size: expected {model.nv}, got 3\nhint: v.size() is different from model.nv\n"
    with raises_exactly(ValueError, message):
        cholesky.solve(model, data, np.ones(3))
    with pytest.raises(ValueError):
        cholesky.decompose(model, velkor.buildSampleModelManipulator().createData())

    # A matrix that is not positive definite is refused, and leaves no factorisation behind.
    data.M[:] = -np.eye(model.nv)
    with pytest.raises(ValueError, match="not positive definite"):
        cholesky.decompose(model, data)
    with pytest.raises(RuntimeError, match="not available"):
        cholesky.solve(model, data, np.ones(model.nv))


def test_single_degree_of_freedom_and_empty_model():
    model = velkor.Model()
    j = model.addJoint(0, velkor.JointModelRY(), velkor.SE3.Random(), "only")
    model.appendBodyToJoint(j, velkor.Inertia.Random(), velkor.SE3.Random())
    data, M = factorised(model)
    cholesky.decompose(model, data)
    assert np.allclose(cholesky.solve(model, data, np.array([2.0])), [2.0 / data.D[0]])
    assert np.allclose(cholesky.computeMinv(model, data), [[1 / data.D[0]]])
    empty = velkor.Model()
    edata = empty.createData()
    assert cholesky.solve(empty, edata, np.zeros(0)).shape == (0,)
    assert cholesky.computeMinv(empty, edata).shape == (0, 0)
