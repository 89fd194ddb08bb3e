"""Forward dynamics from Python: aba in both conventions, with and without external forces, and the inverse of
the joint-space inertia with and without a configuration. Checked against inverse dynamics (aba undoes rnea,
Minv inverts the matrix whose columns rnea gives), with overloads and keywords, results as copies, mimic models
refused, wrong sizes, short force lists and foreign Data refused with the library's messages and data intact."""
import numpy as np
import pytest

import velkor
from velkor import SE3
from algorithm_models import MIMIC_MESSAGE, models, state

LOCAL, WORLD = velkor.Convention.LOCAL, velkor.Convention.WORLD


MODELS = models(
    "manipulator",
    "humanoid",
    "humanoidRandom",
    "free flyer",
    "planar",
    "spherical ZYX",
    "universal",
    "unbounded revolute",
    "helical",
    "composite",
)
MIMIC_MODELS = models("manipulator mimic", "humanoidRandom mimic")


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


@pytest.fixture(params=sorted(MIMIC_MODELS))
def mimic_model(request):
    return MIMIC_MODELS[request.param]()


def random_forces(model, seed=1):
    rng = np.random.default_rng(seed)
    return [velkor.Force(rng.uniform(-1, 1, 6)) for _ in range(model.njoints)]


def inertia_matrix(model, q):
    """M column by column from inverse dynamics: M e_k = rnea(q, 0, e_k) - rnea(q, 0, 0)."""
    data = model.createData()
    zero = np.zeros(model.nv)
    bias = velkor.rnea(model, data, q, zero, zero)
    return np.column_stack([velkor.rnea(model, data, q, zero, e) - bias for e in np.eye(model.nv)])


@pytest.mark.parametrize("convention", [LOCAL, WORLD])
def test_aba_undoes_rnea(model, convention):
    data = model.createData()
    q, v, a = state(model)
    tau = velkor.rnea(model, data, q, v, a)
    tol = 1e-8 * (1 + model.nv)
    assert np.allclose(velkor.aba(model, data, q, v, tau, convention), a, atol=tol)
    assert np.allclose(velkor.aba(model, data, q, v, tau, convention=convention), a, atol=tol)
    fext = random_forces(model)
    tau_ext = velkor.rnea(model, data, q, v, a, fext)
    assert np.allclose(velkor.aba(model, data, q, v, tau_ext, fext, convention), a, atol=tol)
    forces = velkor.StdVec_Force()
    for f in fext:
        forces.append(f)
    assert np.allclose(
        velkor.aba(model=model, data=data, q=q, v=v, tau=tau_ext, fext=forces, convention=convention), a, atol=tol
    )


def test_default_convention_is_local_and_world_fills_world_fields(model):
    q, v, tau = state(model, seed=3)
    d_default, d_local, d_world = model.createData(), model.createData(), model.createData()
    ddq = velkor.aba(model, d_default, q, v, tau)
    assert np.array_equal(ddq, velkor.aba(model, d_local, q, v, tau, LOCAL))
    assert np.allclose(velkor.aba(model, d_world, q, v, tau, WORLD), ddq, atol=1e-9)
    g = model.gravity
    assert np.allclose(d_world.oa_gf[0].vector, -g.vector)
    for i in range(1, model.njoints):
        assert np.allclose(d_world.of[i].vector, d_world.oMi[i].act(d_local.f[i]).vector, atol=1e-9)
        assert np.allclose(d_world.oa[i].vector, d_world.oMi[i].act(d_local.a[i]).vector, atol=1e-9)


@pytest.mark.parametrize("convention", [LOCAL, WORLD])
def test_zero_external_forces_change_nothing(model, convention):
    q, v, tau = state(model, seed=4)
    data = model.createData()
    ddq = velkor.aba(model, data, q, v, tau, convention)
    forces = [f.copy() for f in (data.f if convention == LOCAL else data.of)]
    zero = [velkor.Force.Zero() for _ in range(model.njoints)]
    assert np.allclose(velkor.aba(model, data, q, v, tau, zero, convention), ddq, atol=1e-12)
    after = data.f if convention == LOCAL else data.of
    for before, now in zip(forces, after):
        assert np.allclose(before.vector, now.vector, atol=1e-12)


def test_result_is_a_copy(model):
    q, v, tau = state(model)
    data = model.createData()
    ddq = velkor.aba(model, data, q, v, tau)
    ddq[:] = 1e3
    assert not np.allclose(data.ddq, ddq)
    Minv = velkor.computeMinverse(model, data, q)
    Minv[:] = 0.0
    assert np.any(data.Minv != 0.0)


def test_minverse_inverts_the_inertia_matrix(model):
    q, v, tau = state(model, seed=5)
    data = model.createData()
    Minv = velkor.computeMinverse(model, data, q)
    assert Minv.shape == (model.nv, model.nv)
    assert np.array_equal(Minv, Minv.T)
    M = inertia_matrix(model, q)
    assert np.allclose(Minv @ M, np.eye(model.nv), atol=1e-8 * (1 + np.abs(M).max()))
    assert np.array_equal(velkor.computeMinverse(model=model, data=data, q=q), Minv)


@pytest.mark.parametrize("convention", [LOCAL, WORLD])
def test_minverse_from_the_state_of_aba(model, convention):
    q, v, tau = state(model, seed=6)
    expected = velkor.computeMinverse(model, model.createData(), q)
    data = model.createData()
    other, _, _ = state(model, seed=7)
    velkor.computeMinverse(model, data, other)
    ddq = velkor.aba(model, data, q, v, tau, convention)
    Minv = velkor.computeMinverse(model, data)
    assert np.allclose(Minv, expected, atol=1e-9)
    assert np.array_equal(Minv, Minv.T)
    # ddq = Minv (tau - nle).
    nle = velkor.rnea(model, model.createData(), q, v, np.zeros(model.nv))
    assert np.allclose(ddq, Minv @ (tau - nle), atol=1e-8)


def test_mimic_models_are_refused(mimic_model, raises_exactly):
    data = mimic_model.createData()
    q = velkor.neutral(mimic_model)
    v = np.zeros(mimic_model.nv)
    fext = [velkor.Force.Zero() for _ in range(mimic_model.njoints)]
    before = data.ddq.copy()
    calls = [
        lambda: velkor.aba(mimic_model, data, q, v, v),
        lambda: velkor.aba(mimic_model, data, q, v, v, WORLD),
        lambda: velkor.aba(mimic_model, data, q, v, v, fext),
        lambda: velkor.aba(mimic_model, data, q, v, v, fext, WORLD),
        lambda: velkor.computeMinverse(mimic_model, data, q),
        lambda: velkor.computeMinverse(mimic_model, data),
    ]
    for call in calls:
        with raises_exactly(RuntimeError, MIMIC_MESSAGE):
            call()
    assert np.array_equal(data.ddq, before)


@pytest.mark.parametrize("with_forces", [False, True])
def test_wrong_sizes(raises_exactly, with_forces):
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    q, v, tau = state(model)
    fext = [velkor.Force.Zero() for _ in range(model.njoints)]
    extra = (fext,) if with_forces else ()
    long_tau = np.zeros(model.nv + 1)
    hint = "The joint torque vector is not of right size"
    message = f"wrong argument size: expected {model.nv}, got {model.nv + 1}\nhint: {hint}\n"
    before = data.ddq.copy()
    with raises_exactly(ValueError, message):
        velkor.aba(model, data, q, v, long_tau, *extra)
    with raises_exactly(ValueError, hint):
        velkor.aba(model, data, q, v, long_tau, *extra, WORLD)
    with raises_exactly(ValueError, "The joint configuration vector is not of right size"):
        velkor.aba(model, data, q[:-1], v[:-1], long_tau, *extra, WORLD)
    with pytest.raises(ValueError, match="^wrong argument size: expected %d, got %d\n" % (model.nq, model.nq + 1)):
        velkor.computeMinverse(model, data, np.zeros(model.nq + 1))
    assert np.array_equal(data.ddq, before)


@pytest.mark.parametrize("convention", [LOCAL, WORLD])
def test_short_force_list_is_refused(convention):
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q, v, tau = state(model)
    short = [velkor.Force.Zero() for _ in range(model.njoints - 1)]
    with pytest.raises(ValueError, match="external force"):
        velkor.aba(model, data, q, v, tau, short, convention)
    longer = [velkor.Force.Zero() for _ in range(model.njoints + 3)]
    assert np.allclose(velkor.aba(model, data, q, v, tau, longer, convention), velkor.aba(model, data, q, v, tau))


def test_foreign_data_is_refused():
    model = velkor.buildSampleModelHumanoid()
    other = velkor.buildSampleModelManipulator().createData()
    q, v, tau = state(model)
    for call in (
        lambda: velkor.aba(model, other, q, v, tau),
        lambda: velkor.aba(model, other, q, v, tau, WORLD),
        lambda: velkor.computeMinverse(model, other, q),
        lambda: velkor.computeMinverse(model, other),
    ):
        with pytest.raises(ValueError):
            call()


def test_pendulum_against_its_equation():
    # A body of mass m at distance l on a revolute joint about y: J ddq = tau + m g l cos q.
    m, l, g, Iyy = 2.0, 0.7, 9.81, 0.05
    model = velkor.Model()
    model.gravity = velkor.Motion(np.array([0, 0, -g, 0, 0, 0]))
    j = model.addJoint(0, velkor.JointModelRY(), SE3.Identity(), "pendulum")
    model.appendBodyToJoint(j, velkor.Inertia(m, np.array([l, 0, 0]), np.diag([0.1, Iyy, 0.1])), SE3.Identity())
    data = model.createData()
    for qv, tau in [(0.0, 0.0), (0.3, 1.0), (-1.2, -2.0)]:
        expected = (tau + m * g * l * np.cos(qv)) / (Iyy + m * l * l)
        for convention in (LOCAL, WORLD):
            ddq = velkor.aba(model, data, np.array([qv]), np.zeros(1), np.array([tau]), convention)
            assert ddq[0] == pytest.approx(expected, abs=1e-12)
        assert velkor.computeMinverse(model, data, np.array([qv]))[0, 0] == pytest.approx(1 / (Iyy + m * l * l))


def test_massless_bodies_are_refused(raises_exactly):
    # Links without mass or armature: the leaf's articulated inertia is zero, which every entry point refuses.
    model = velkor.Model()
    parent = 0
    for k, joint in enumerate([velkor.JointModelRY(), velkor.JointModelSpherical(), velkor.JointModelPX()]):
        parent = model.addJoint(parent, joint, SE3.Random(), "j%d" % k)
        model.appendBodyToJoint(parent, velkor.Inertia.Zero(), SE3.Identity())
    data = model.createData()
    q, v, tau = velkor.neutral(model), np.zeros(model.nv), np.ones(model.nv)
    fext = [velkor.Force.Zero() for _ in range(model.njoints)]
    calls = [
        lambda: velkor.aba(model, data, q, v, tau, LOCAL),
        lambda: velkor.aba(model, data, q, v, tau, WORLD),
        lambda: velkor.aba(model, data, q, v, tau, fext, LOCAL),
        lambda: velkor.aba(model, data, q, v, tau, fext, WORLD),
        lambda: velkor.computeMinverse(model, data, q),
        lambda: velkor.computeABADerivatives(model, data, q, v, tau),
    ]
    for call in calls:
        with raises_exactly(ValueError, "The articulated inertia of joint 3 is not positive definite: its pivot is 0."):
            call()
    # With armature the same links move as M = diag(armature) says.
    model.armature = np.array([0.5, 1.0, 2.0, 4.0, 8.0])
    data = model.createData()
    for convention in (LOCAL, WORLD):
        assert np.allclose(velkor.aba(model, data, q, v, tau, convention), tau / model.armature, atol=1e-14)
    assert np.allclose(velkor.computeMinverse(model, data, q), np.diag(1 / model.armature), atol=1e-14)
