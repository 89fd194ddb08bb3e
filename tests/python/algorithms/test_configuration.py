"""Configuration-space functions: overloads and keywords, results as new arrays, library errors as ValueError,
and the identities that tie integrate, difference, their Jacobians, interpolation and distances together."""
import numpy as np
import pytest

import velkor
from velkor import ArgumentPosition, SE3


def single_joint_model(joint):
    m = velkor.Model()
    j = m.addJoint(0, joint, SE3.Identity(), "joint")
    m.appendBodyToJoint(j, velkor.Inertia.Random(), SE3.Identity())
    return m


def composite():
    c = velkor.JointModelComposite(velkor.JointModelRX(), SE3.Random())
    c.addJoint(velkor.JointModelSpherical(), SE3.Random())
    return c


MODELS = {
    "manipulator": lambda: velkor.buildSampleModelManipulator(),
    "manipulator mimic": lambda: velkor.buildSampleModelManipulator(True),
    "humanoid": lambda: velkor.buildSampleModelHumanoid(),
    "humanoidRandom mimic": lambda: velkor.buildSampleModelHumanoidRandom(True, True),
    "free flyer": lambda: single_joint_model(velkor.JointModelFreeFlyer()),
    "planar": lambda: single_joint_model(velkor.JointModelPlanar()),
    "spherical": lambda: single_joint_model(velkor.JointModelSpherical()),
    "unbounded revolute": lambda: single_joint_model(velkor.JointModelRUBZ()),
    "translation": lambda: single_joint_model(velkor.JointModelTranslation()),
    "composite": lambda: single_joint_model(composite()),
}


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


def random_q(model):
    lower = -np.ones(model.nq)
    return velkor.randomConfiguration(model, lower, -lower)


def finite_jacobian(f, n):
    h = 1e-6
    cols = [(f(h * e) - f(-h * e)) / (2 * h) for e in np.eye(n)]
    return np.array(cols).T.reshape(-1, n)


def square(J, n):
    """The Jacobian as an n x n array (a 1-dof model's matrix arrives squeezed)."""
    return np.asarray(J).reshape(n, n)


# --- registration -----------------------------------------------------------------------------------------

DOCSTRING_STARTS = {
    "integrate": "Integrate the joint configuration vector q with a tangent vector v during one unit time.",
    "dIntegrateTransport": "Takes a matrix expressed at q (+) v and uses parallel transport",
    "interpolate": "Interpolate between two given joint configuration vectors q1 and q2.",
    "difference": "Difference between two joint configuration vectors, i.e. the tangent vector that must be "
                  "integrated during one unit timeto go from q1 to q2.",
    "squaredDistance": "Squared distance vector between two joint configuration vectors.",
    "distance": "Distance between two joint configuration vectors.",
    "neutral": "Returns the neutral configuration vector associated to the model.",
    "normalize": "Returns the configuration normalized.",
    "isSameConfiguration": "Return true if two configurations are equivalent within the given precision",
    "isNormalized": "Check whether a configuration vector is normalized within the given precision",
}


@pytest.mark.parametrize("name", sorted(DOCSTRING_STARTS))
def test_functions_are_registered_with_their_docstrings(name):
    assert DOCSTRING_STARTS[name] in getattr(velkor, name).__doc__


def test_keywords_and_defaults():
    m = velkor.buildSampleModelManipulator()
    q, v = velkor.neutral(m), np.zeros(m.nv)
    assert np.array_equal(velkor.integrate(model=m, q=q, v=v), q)
    assert velkor.distance(model=m, q1=q, q2=q) == 0.0
    assert velkor.isNormalized(m, q) == velkor.isNormalized(m, q, 1e-12) == velkor.isNormalized(model=m, q=q, prec=1e-12)
    assert velkor.isSameConfiguration(model=m, q1=q, q2=q, prec=0.0)
    J = velkor.dIntegrate(m, q, v, argument_position=ArgumentPosition.ARG0)
    assert np.array_equal(J, np.eye(m.nv))
    Jt = velkor.dIntegrateTransport(model=m, q=q, v=v, Jin=np.eye(m.nv), argument_position=ArgumentPosition.ARG1)
    assert np.array_equal(Jt, np.eye(m.nv))
    assert velkor.interpolate(model=m, q1=q, q2=q, alpha=0.5).shape == (m.nq,)
    lower = -np.ones(m.nq)
    assert velkor.randomConfiguration(model=m, lower_bound=lower, upper_bound=-lower).shape == (m.nq,)


def test_overloads_are_chosen_by_argument_count(argument_error):
    m = velkor.buildSampleModelHumanoid()
    q, v = velkor.neutral(m), np.zeros(m.nv)
    with argument_error():
        velkor.isSameConfiguration(m, q, q)
    with argument_error():
        velkor.randomConfiguration(m, q)
    with argument_error():
        velkor.dIntegrate(m, q, v, 0)  # an int is not an ArgumentPosition
    for pair in (velkor.dIntegrate(m, q, v), velkor.dDifference(m, q, q)):
        assert isinstance(pair, tuple) and len(pair) == 2
        assert all(J.shape == (m.nv, m.nv) for J in pair)
    assert isinstance(velkor.distance(m, q, q), float)
    assert isinstance(velkor.squaredDistance(m, q, q), np.ndarray)
    assert isinstance(velkor.isNormalized(m, q), bool)


def test_mimic_models_are_accepted():
    m = velkor.buildSampleModelManipulator(True)
    q = random_q(m)
    assert velkor.squaredDistance(m, q, q).shape == (m.njoints - 1,)
    J0, J1 = velkor.dDifference(m, q, q)
    assert np.allclose(J0, -np.eye(m.nv)) and np.allclose(J1, np.eye(m.nv))


def test_empty_model_gives_empty_results():
    m = velkor.Model()
    q = np.zeros(0)
    J0, J1 = velkor.dIntegrate(m, q, q)
    assert J0.size == 0 and J1.size == 0
    assert velkor.dDifference(m, q, q, ArgumentPosition.ARG1).size == 0
    assert velkor.neutral(m).size == 0
    assert velkor.distance(m, q, q) == 0.0


# --- library errors ---------------------------------------------------------------------------------------

def test_wrong_sizes_raise_value_error():
    m = velkor.buildSampleModelHumanoid()
    q, v = velkor.neutral(m), np.zeros(m.nv)
    bad_q, bad_v = np.zeros(m.nq + 2), np.zeros(m.nv - 1)
    calls = [
        lambda: velkor.integrate(m, bad_q, v),
        lambda: velkor.integrate(m, q, bad_v),
        lambda: velkor.dIntegrate(m, q, bad_v),
        lambda: velkor.dIntegrate(m, bad_q, v, ArgumentPosition.ARG1),
        lambda: velkor.dIntegrateTransport(m, q, v, np.zeros((m.nv + 1, 2)), ArgumentPosition.ARG0),
        lambda: velkor.interpolate(m, q, bad_q, 0.3),
        lambda: velkor.difference(m, bad_q, q),
        lambda: velkor.squaredDistance(m, q, bad_q),
        lambda: velkor.distance(m, bad_q, q),
        lambda: velkor.dDifference(m, q, bad_q),
        lambda: velkor.dDifference(m, bad_q, q, ArgumentPosition.ARG0),
        lambda: velkor.randomConfiguration(m, bad_q, q),
        lambda: velkor.normalize(m, bad_q),
        lambda: velkor.isSameConfiguration(m, q, bad_q, 1e-6),
        lambda: velkor.isNormalized(m, bad_q),
    ]
    for call in calls:
        with pytest.raises(ValueError, match="^wrong argument size: expected "):
            call()


def test_positions_other_than_arg0_and_arg1_are_refused():
    m = velkor.buildSampleModelManipulator()
    q, v = velkor.neutral(m), np.zeros(m.nv)
    for call in (lambda: velkor.dIntegrate(m, q, v, ArgumentPosition.ARG2),
                 lambda: velkor.dDifference(m, q, q, ArgumentPosition.ARG3),
                 lambda: velkor.dIntegrateTransport(m, q, v, np.eye(m.nv), ArgumentPosition.ARG4)):
        with pytest.raises(ValueError, match="arg == ARG0 \\|\\| arg == ARG1"):
            call()


def test_unbounded_free_coordinates_cannot_be_sampled():
    m = single_joint_model(velkor.JointModelFreeFlyer())
    lower, upper = -np.ones(7), np.ones(7)
    upper[1] = np.inf
    with pytest.raises(ValueError, match="^non bounded limit. Cannot uniformly sample joint at rank 1"):
        velkor.randomConfiguration(m, lower, upper)
    # The quaternion's bounds are never read.
    lower[1], upper[1] = -1, 1
    lower[3:], upper[3:] = -np.inf, np.inf
    q = velkor.randomConfiguration(m, lower, upper)
    assert abs(np.linalg.norm(q[3:]) - 1) < 1e-12
    # The model's own limits (the widest finite doubles by default) give finite configurations.
    assert np.all(np.isfinite(velkor.randomConfiguration(m)))


# --- identities -------------------------------------------------------------------------------------------

def test_integrate_and_difference_are_inverse(model):
    q0, q1 = random_q(model), random_q(model)
    d = velkor.difference(model, q0, q1)
    assert d.shape == (model.nv,)
    assert velkor.isSameConfiguration(model, velkor.integrate(model, q0, d), q1, 1e-9)
    assert np.allclose(velkor.interpolate(model, q0, q1, 0.0), q0)
    assert velkor.isSameConfiguration(model, velkor.interpolate(model, q0, q1, 1.0), q1, 1e-9)
    assert np.allclose(velkor.difference(model, q0, velkor.interpolate(model, q0, q1, 0.3)), 0.3 * d)
    d2 = velkor.squaredDistance(model, q0, q1)
    assert d2.shape == (model.njoints - 1,)
    assert np.isclose(d2.sum(), d @ d)
    assert np.isclose(velkor.distance(model, q0, q1) ** 2, d2.sum())


def test_jacobians_match_finite_differences(model):
    n = model.nv
    q = random_q(model)
    v = np.random.uniform(-1, 1, n)
    qv = velkor.integrate(model, q, v)
    J0, J1 = (square(J, n) for J in velkor.dIntegrate(model, q, v))
    N0 = finite_jacobian(lambda d: velkor.difference(model, qv, velkor.integrate(model, velkor.integrate(model, q, d), v)), n)
    N1 = finite_jacobian(lambda d: velkor.difference(model, qv, velkor.integrate(model, q, v + d)), n)
    assert np.allclose(J0, N0, atol=1e-6) and np.allclose(J1, N1, atol=1e-6)
    assert np.array_equal(square(velkor.dIntegrate(model, q, v, ArgumentPosition.ARG1), n), J1)

    q1 = velkor.integrate(model, q, 0.5 * v)
    D0, D1 = (square(J, n) for J in velkor.dDifference(model, q, q1))
    N0 = finite_jacobian(lambda d: velkor.difference(model, velkor.integrate(model, q, d), q1), n)
    N1 = finite_jacobian(lambda d: velkor.difference(model, q, velkor.integrate(model, q1, d)), n)
    assert np.allclose(D0, N0, atol=1e-6) and np.allclose(D1, N1, atol=1e-6)
    assert np.array_equal(square(velkor.dDifference(model, q, q1, ArgumentPosition.ARG0), n), D0)


def test_transport_is_the_jacobian_product_and_leaves_jin_alone(model):
    n = model.nv
    q = random_q(model)
    v = np.random.uniform(-1, 1, n)
    Jin = np.random.uniform(-1, 1, (n, 4))
    before = Jin.copy()
    for arg in (ArgumentPosition.ARG0, ArgumentPosition.ARG1):
        J = square(velkor.dIntegrate(model, q, v, arg), n)
        Jout = velkor.dIntegrateTransport(model, q, v, Jin, arg)
        # A matrix of one row reaches Python squeezed to one dimension, as every dense result does.
        assert Jout.shape == ((n, 4) if n > 1 else (4,))
        assert np.allclose(Jout.reshape(n, 4), J @ Jin, atol=1e-12)
    assert np.array_equal(Jin, before)


def test_normalize_returns_a_normalised_copy(model):
    q = random_q(model)
    assert velkor.isNormalized(model, q)
    neutral = velkor.neutral(model)
    assert velkor.isNormalized(model, neutral)
    scaled = 1.5 * q
    keep = scaled.copy()
    res = velkor.normalize(model, scaled)
    assert np.array_equal(scaled, keep)
    assert velkor.isNormalized(model, res)
    has_rotation = model.nq != model.nv
    assert velkor.isNormalized(model, scaled) == (not has_rotation)
    assert np.allclose(velkor.normalize(model, res), res, atol=1e-15)
    assert np.allclose(velkor.normalize(model, q), q, atol=1e-15)
    if not has_rotation:
        assert np.array_equal(res, scaled)
