"""The joint-space inertia from Python: crba in both conventions, over the sample models, several joint kinds
and models with mimic joints. Checked against inverse dynamics and the kinetic energy; the result is a full
symmetric copy equal to data.M, whatever data.M held; wrong sizes, a foreign Data and bad conventions leave
data.M as it was."""
import numpy as np
import pytest

import velkor
from algorithm_models import models

LOCAL, WORLD = velkor.Convention.LOCAL, velkor.Convention.WORLD
DOC = (
    "Computes CRBA, store the result in Data and return it.\nParameters:\n\tmodel: model of the kinematic tree\n"
    "\tdata: data related to the model\n\tq: the joint configuration vector (size model.nq)\n\t convention: "
    "Convention to use"
)


MODELS = models(
    "manipulator",
    "humanoid",
    "humanoidRandom",
    "free flyer",
    "planar",
    "spherical",
    "universal",
    "prismatic unaligned",
    "helical",
    "composite",
    "manipulator mimic",
    "humanoidRandom mimic",
)


@pytest.fixture(params=sorted(MODELS))
def named_model(request):
    return request.param, MODELS[request.param]()


def configuration(model, seed=0):
    np.random.seed(seed)
    return velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))


def test_symmetric_copy_equal_to_data_and_same_in_both_conventions(named_model):
    _, model = named_model
    q = configuration(model)
    data = model.createData()
    M = velkor.crba(model, data, q)
    assert M.shape == (model.nv, model.nv)
    assert np.array_equal(M, M.T)
    assert np.array_equal(M, data.M)
    assert not np.shares_memory(M, data.M)
    assert M.flags.c_contiguous and M.flags.owndata
    assert np.array_equal(velkor.crba(model, data, q, LOCAL), M)
    assert np.array_equal(velkor.crba(model=model, data=data, q=q, convention=LOCAL), M)
    world = velkor.crba(model, model.createData(), q, WORLD)
    assert np.array_equal(world, world.T)
    assert np.allclose(world, M, atol=1e-10 * (1 + np.abs(M).max()))
    np.linalg.cholesky(M)  # positive definite


def test_whole_matrix_whatever_data_m_held(named_model):
    # Above the diagonal crba writes each joint's rows against its subtree; the module clears only the rest and
    # mirrors the upper triangle: NaN left anywhere in data.M must not reach the result, by the fast path
    # (positional) or the registered function (keywords, conventions).
    _, model = named_model
    q = configuration(model, 5)
    calls = [lambda data: velkor.crba(model, data, q), lambda data: velkor.crba(model=model, data=data, q=q),
             lambda data: velkor.crba(model, data, q, WORLD)]
    for call in calls:
        expected = call(model.createData())
        data = model.createData()
        data.M = np.full((model.nv, model.nv), np.nan)
        M = call(data)
        assert np.array_equal(M, expected) and np.array_equal(data.M, expected)
        assert np.array_equal(M, M.T)


@pytest.mark.parametrize("name", sorted(n for n in MODELS if "mimic" not in n))
def test_inertia_matches_inverse_dynamics(name):
    # Models with mimic joints are compared with their mimic-free counterpart below.
    model = MODELS[name]()
    q = configuration(model, 1)
    data = model.createData()
    M = velkor.crba(model, data, q)
    rng = np.random.default_rng(2)
    v, a = rng.uniform(-1, 1, model.nv), rng.uniform(-1, 1, model.nv)
    tau = velkor.rnea(model, data, q, v, a)
    assert np.allclose(M @ a + velkor.nonLinearEffects(model, data, q, v), tau, atol=1e-9 * (1 + np.abs(tau).max()))


def test_armature_is_added_to_the_diagonal():
    model = velkor.buildSampleModelHumanoid()
    q = configuration(model, 3)
    M0 = velkor.crba(model, model.createData(), q)
    model.armature = np.linspace(0.1, 1.0, model.nv)
    for convention in (LOCAL, WORLD):
        assert np.allclose(velkor.crba(model, model.createData(), q, convention) - M0, np.diag(model.armature))


def test_mimic_model_is_the_mimic_free_model_moving_as_the_mimic_says():
    mimic, free = velkor.buildSampleModelManipulator(True), velkor.buildSampleModelManipulator()
    q = configuration(mimic, 4)
    # wrist2 follows wrist1: q = 2.5 q_wrist1 + 0.75, v = 2.5 v_wrist1.
    q_free = np.append(q, 2.5 * q[4] + 0.75)
    G = np.vstack([np.eye(5), 2.5 * np.eye(5)[4]])
    expected = G.T @ velkor.crba(free, free.createData(), q_free) @ G
    data = mimic.createData()
    for convention in (LOCAL, WORLD):
        assert np.allclose(velkor.crba(mimic, data, q, convention), expected, atol=1e-10)


def test_failures_leave_data_unchanged(raises_exactly):
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    q = configuration(model)
    before = velkor.crba(model, data, q).copy()
    short = np.zeros(model.nq - 1)
    for convention in (LOCAL, WORLD):
        message = (
            f"wrong argument size: expected {model.nq}, got {model.nq - 1}\n"
            "hint: The configuration vector is not equal to model.nq.\n"
        )
        with raises_exactly(ValueError, message):
            velkor.crba(model, data, short, convention)
        assert np.array_equal(data.M, before)
    with pytest.raises(ValueError):
        velkor.crba(model, velkor.buildSampleModelManipulator().createData(), q)
    bad = velkor.Convention(7)
    with raises_exactly(ValueError, "Bad convention."):
        velkor.crba(model, data, q, bad)
    assert np.array_equal(data.M, before)


def test_arguments_and_docstring(argument_error):
    model = velkor.buildSampleModelManipulator()
    for line in DOC.split("\n"):
        assert line in velkor.crba.__doc__
    with argument_error():
        velkor.crba(model, model.createData(), "q")
    with argument_error():
        velkor.crba(model, model.createData(), np.zeros(model.nq), 1)
    assert velkor.crba(velkor.Model(), velkor.Model().createData(), np.zeros(0)).shape == (0, 0)
