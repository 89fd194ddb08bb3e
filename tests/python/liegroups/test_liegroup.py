"""The LieGroup class and the liegroups factories as a Python user sees them: sizes, names, neutral elements,
the overloads of the Jacobian members, results as new arrays, products and equality, and the refusals of
wrong sizes and argument positions."""
import numpy as np
import pytest

import velkor
import velkor_pywrap_default
from velkor import ArgumentPosition, LieGroup
from velkor_pywrap_default import liegroups as lg

ARG0, ARG1 = ArgumentPosition.ARG0, ArgumentPosition.ARG1

FACTORIES = [  # (factory, name, nq, nv, neutral)
    (lg.R1, "R^1", 1, 1, [0]),
    (lg.R2, "R^2", 2, 2, [0, 0]),
    (lg.R3, "R^3", 3, 3, [0, 0, 0]),
    (lambda: lg.Rn(4), "R^4", 4, 4, [0, 0, 0, 0]),
    (lambda: lg.Rn(0), "R^0", 0, 0, []),
    (lg.SO2, "SO(2)", 2, 1, [1, 0]),
    (lg.SO3, "SO(3)", 4, 3, [0, 0, 0, 1]),
    (lg.SE2, "SE(2)", 4, 3, [0, 0, 1, 0]),
    (lg.SE3, "SE(3)", 7, 6, [0, 0, 0, 0, 0, 0, 1]),
]

GROUPS = {
    "SO(2)": lg.SO2,
    "SO(3)": lg.SO3,
    "SE(2)": lg.SE2,
    "SE(3)": lg.SE3,
    "R^3": lg.R3,
    "SE(3) x R^2": lambda: lg.SE3() * lg.R2(),
    "SO(3) x R^3 x SE(2) x SO(2)": lambda: lg.SO3() * lg.R3() * lg.SE2() * lg.SO2(),
}


@pytest.fixture(params=sorted(GROUPS))
def group(request):
    return GROUPS[request.param]()


def configurations(g, seed=0):
    rng = np.random.default_rng(seed)
    q0 = g.random()
    q1 = g.integrate(q0, 0.8 * rng.uniform(-1, 1, g.nv))
    v = 0.8 * rng.uniform(-1, 1, g.nv)
    return q0, q1, v


def test_module_layout():
    assert isinstance(velkor_pywrap_default.LieGroup, type)
    assert not hasattr(lg, "LieGroup")
    assert sorted(n for n in dir(lg) if not n.startswith("_")) == sorted(
        ["R1", "R2", "R3", "Rn", "SO2", "SO3", "SE2", "SE3"])
    assert velkor.liegroups is lg
    assert "Default constructor" in LieGroup.__init__.__doc__


@pytest.mark.parametrize("factory, name, nq, nv, neutral", FACTORIES)
def test_factories(factory, name, nq, nv, neutral):
    g = factory()
    assert (g.name, g.nq, g.nv) == (name, nq, nv)
    assert g.neutral.tolist() == neutral
    assert factory() is not g


def test_empty_group():
    g = LieGroup()
    assert (g.name, g.nq, g.nv) == ("", 0, 0)
    empty = np.zeros(0)
    assert g.neutral.shape == (0,)
    assert g.integrate(empty, empty).shape == (0,)
    assert g.difference(empty, empty).shape == (0,)
    assert g.random().shape == (0,)
    assert g.distance(empty, empty) == 0.0
    assert g.squaredDistance(empty, empty) == 0.0
    assert g.dIntegrate_dq(empty, empty, 3, np.ones((0, 4))).shape == (0, 4)
    assert g.dIntegrate_dq(empty, empty, np.ones((4, 0)), 3).shape == (4, 0)


def test_negative_dimension_is_a_value_error():
    with pytest.raises(ValueError, match="negative"):
        lg.Rn(-1)


def test_integrate_and_difference_are_inverse(group):
    q0, q1, v = configurations(group)
    np.testing.assert_allclose(group.difference(q0, group.integrate(q0, v)), v, atol=1e-10)
    d = group.difference(q0, q1)
    assert group.distance(group.integrate(q0, d), q1) < 1e-10
    assert group.squaredDistance(q0, q1) == pytest.approx(d @ d)
    assert group.distance(q0, q1) == pytest.approx(np.sqrt(group.squaredDistance(q0, q1)))
    np.testing.assert_allclose(group.interpolate(q0, q1, 0.25), group.integrate(q0, 0.25 * d), atol=1e-14)
    assert group.distance(group.interpolate(q0, q1, 1.0), q1) < 1e-10


def finite_jacobian(f, n):
    h = 1e-6
    return np.array([(f(h * e) - f(-h * e)) / (2 * h) for e in np.eye(n)]).T.reshape(-1, n)


def test_jacobians_against_finite_differences(group):
    q0, q1, v = configurations(group, 1)
    qv = group.integrate(q0, v)
    n = group.nv
    cases = {
        "dIntegrate_dq": (group.dIntegrate_dq(q0, v),
                          lambda e: group.difference(qv, group.integrate(group.integrate(q0, e), v))),
        "dIntegrate_dv": (group.dIntegrate_dv(q0, v), lambda e: group.difference(qv, group.integrate(q0, v + e))),
        "dDifference ARG0": (group.dDifference(q0, q1, ARG0),
                             lambda e: group.difference(group.integrate(q0, e), q1)),
        "dDifference ARG1": (group.dDifference(q0, q1, ARG1),
                             lambda e: group.difference(q0, group.integrate(q1, e))),
    }
    for name, (J, f) in cases.items():
        np.testing.assert_allclose(J, finite_jacobian(f, n), atol=1e-6, err_msg=name)
    np.testing.assert_array_equal(group.dIntegrate(q0, v, ARG0), group.dIntegrate_dq(q0, v))
    np.testing.assert_array_equal(group.dIntegrate(q0, v, ARG1), group.dIntegrate_dv(q0, v))


def assert_product(result, expected):
    # The bridge hands a matrix of one row or one column back as a 1-D array.
    np.testing.assert_allclose(np.reshape(result, expected.shape), expected, atol=1e-12)


def test_jacobian_products_equal_dense_products(group):
    q0, q1, v = configurations(group, 2)
    n = group.nv
    rng = np.random.default_rng(3)
    left, right = rng.standard_normal((n, 5)), rng.standard_normal((2, n))
    for arg, method, J in [(ARG0, group.dIntegrate_dq, group.dIntegrate_dq(q0, v)),
                           (ARG1, group.dIntegrate_dv, group.dIntegrate_dv(q0, v))]:
        J = np.atleast_2d(J)
        assert_product(method(q0, v, 7, left), J @ left)
        assert_product(method(q0, v, 0, left), J @ left)
        assert_product(method(q0, v, right, 1), right @ J)
        assert_product(group.dIntegrateTransport(q0, v, left, arg), J @ left)
        Jd = np.atleast_2d(group.dDifference(q0, q1, arg))
        assert_product(group.dDifference(q0, q1, arg, 3, left), Jd @ left)
        assert_product(group.dDifference(q0, q1, arg, right, 3), right @ Jd)


def test_jacobian_product_shapes():
    g = lg.SO3() * lg.R3()
    q, v = g.neutral, np.zeros(6)
    assert g.dIntegrate_dq(q, v).shape == (6, 6)
    assert g.dIntegrate_dq(q, v, np.ones((2, 6)), 0).shape == (2, 6)
    assert g.dIntegrate_dq(q, v, 0, np.ones((6, 5))).shape == (6, 5)
    assert g.dIntegrateTransport(q, v, np.ones((6, 0)), ARG0).shape == (6, 0)


def test_results_are_new_arrays():
    g = lg.SE3()
    a, b = g.neutral, g.neutral
    assert a is not b
    a[0] = 5
    assert g.neutral[0] == 0 and b[0] == 0
    q = g.neutral
    r = g.integrate(q, np.zeros(6))
    assert not np.shares_memory(r, q)


@pytest.mark.parametrize("arg", [ArgumentPosition.ARG2, ArgumentPosition.ARG3, ArgumentPosition.ARG4])
def test_argument_positions_beyond_the_second_are_refused(arg):
    g = lg.SE3() * lg.R2()
    q, v, J = g.neutral, np.zeros(8), np.eye(8)
    calls = [
        lambda: g.dIntegrate(q, v, arg),
        lambda: g.dIntegrateTransport(q, v, J, arg),
        lambda: g.dDifference(q, q, arg),
        lambda: g.dDifference(q, q, arg, J, 0),
        lambda: g.dDifference(q, q, arg, 0, J),
    ]
    for call in calls:
        with pytest.raises(ValueError, match="^arg must be either ARG0 or ARG1$"):
            call()


def test_argument_position_must_be_the_enum():
    g = lg.SO3()
    with pytest.raises(TypeError):
        g.dIntegrate(g.neutral, np.zeros(3), 0)
    with pytest.raises(TypeError):
        g.dDifference(g.neutral, g.neutral, 1)


def test_wrong_sizes_are_value_errors():
    g = lg.SE3() * lg.R2()
    q, v, short = g.neutral, np.zeros(8), np.zeros(3)
    calls = [
        lambda: g.integrate(short, v),
        lambda: g.integrate(q, short),
        lambda: g.dIntegrate(q, short, ARG0),
        lambda: g.dIntegrate_dq(short, v),
        lambda: g.dIntegrate_dv(q, v, np.ones((2, 7)), 0),
        lambda: g.dIntegrate_dv(q, v, 0, np.ones((7, 2))),
        lambda: g.dIntegrateTransport(q, v, np.ones((9, 2)), ARG1),
        lambda: g.difference(q, short),
        lambda: g.dDifference(short, q, ARG1),
        lambda: g.dDifference(q, q, ARG0, np.ones((2, 9)), 0),
        lambda: g.dDifference(q, q, ARG0, 0, np.ones((9, 2))),
        lambda: g.interpolate(q, short, 0.5),
        lambda: g.randomConfiguration(short, q),
        lambda: g.distance(q, np.zeros(20)),
        lambda: g.squaredDistance(short, q),
        lambda: g.normalize(short),
    ]
    for call in calls:
        with pytest.raises(ValueError, match="wrong argument size"):
            call()


def test_normalize_in_place():
    g = lg.SE3() * lg.R3() * lg.SO2()
    q = np.array([1, 2, 3, 0, 0, 0, 2, 7, 8, 9, 0, 3], dtype=float)
    assert g.normalize(q) is None
    np.testing.assert_array_equal(q, [1, 2, 3, 0, 0, 0, 1, 7, 8, 9, 0, 1])
    zero = np.zeros(12)
    g.normalize(zero)
    np.testing.assert_array_equal(zero, np.zeros(12))
    column = np.zeros((12, 2))
    column[6, 0] = 3
    g.normalize(column[:, 0])  # a strided view is written back
    assert column[6, 0] == 1
    frozen = g.neutral
    frozen.setflags(write=False)
    with pytest.raises(TypeError):
        g.normalize(frozen)
    with pytest.raises(TypeError):
        g.normalize([0.0] * 12)
    integers = np.array([0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0])
    with pytest.raises(RuntimeError):
        g.normalize(integers)
    assert integers[6] == 2


def test_random_configuration_bounds():
    g = lg.R2() * lg.R3()
    lower, upper = -np.ones(5), np.ones(5)
    q = g.randomConfiguration(lower, upper)
    assert np.all(np.abs(q) <= 1)
    np.testing.assert_array_equal(g.randomConfiguration(upper, upper), upper)
    upper[3] = np.inf
    with pytest.raises(RuntimeError, match=r"^non bounded limit. Cannot uniformly sample joint at rank 1$"):
        g.randomConfiguration(lower, upper)
    rot = lg.SO3()
    q = rot.randomConfiguration(np.full(4, -np.inf), np.full(4, np.inf))
    assert np.linalg.norm(q) == pytest.approx(1)
    r = lg.Rn(50).random()
    assert np.all(np.abs(r) <= 1)


def test_products_names_and_neutral():
    a = lg.SO3() * lg.R3()
    assert (a.name, a.nq, a.nv) == ("SO(3) x R^3", 7, 6)
    assert a.neutral.tolist() == [0, 0, 0, 1, 0, 0, 0]
    assert (lg.SE2() * lg.SO2()).neutral.tolist() == [0, 0, 1, 0, 1, 0]
    assert (lg.SE2() * lg.Rn(0)).name == "SE(2) x R^0"
    assert (LieGroup() * lg.SO3()).name == "SO(3)"
    assert (lg.SO3() * LieGroup()).name == "SO(3)"
    assert (LieGroup() * LieGroup()).name == ""


def test_in_place_product_changes_every_reference():
    g = LieGroup()
    h = g
    g *= lg.SO3()
    assert g is h and h.name == "SO(3)" and h.nq == 4
    s = lg.SO2()
    s *= s
    assert (s.name, s.nq, s.nv) == ("SO(2) x SO(2)", 4, 2)
    assert s.neutral.tolist() == [1, 0, 1, 0]
    a = lg.SE3()
    b = a * lg.R1()
    assert a.name == "SE(3)" and b.name == "SE(3) x R^1"
    assert lg.SE3().name == "SE(3)"


def test_equality():
    assert lg.R3() == lg.Rn(3)
    assert lg.Rn(3) == lg.R3()
    assert not lg.R2() == lg.R3()
    assert not lg.SO2() == lg.R1()
    assert not lg.SO3() == lg.R3()
    assert lg.SE3() == lg.SE3() * LieGroup()
    assert not lg.SE3() * lg.R3() == lg.R3() * lg.SE3()
    assert LieGroup() == LieGroup()


def test_model_configuration_space_is_the_product_of_its_joint_groups():
    model = velkor.buildSampleModelHumanoid()
    g = lg.SE3()
    for _ in range(model.nv - 6):
        g *= lg.R1()
    assert g.nq == model.nq
    np.testing.assert_array_equal(g.neutral, velkor.neutral(model))
    q0 = g.random()
    q1 = g.random()
    v = np.random.default_rng(0).uniform(-1, 1, model.nv)
    np.testing.assert_allclose(g.integrate(q0, v), velkor.integrate(model, q0, v), atol=1e-14)
    np.testing.assert_allclose(g.difference(q0, q1), velkor.difference(model, q0, q1), atol=1e-14)
    np.testing.assert_allclose(g.dIntegrate(q0, v, ARG0), velkor.dIntegrate(model, q0, v, ARG0), atol=1e-14)
    np.testing.assert_allclose(g.dDifference(q0, q1, ARG1), velkor.dDifference(model, q0, q1, ARG1), atol=1e-14)
