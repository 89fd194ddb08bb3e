"""Inertia: the checked constructor and setters, the 6x6 matrix, products with motions, actions, sums and
differences against dense references; construction from shapes against analytic values and from
parameters; comparisons, copies, text and pickling."""
import copy
import gc
import pickle

import numpy as np
import pytest

import velkor
from spatial_reference import force_cross, inertia_matrix, motion_action, motion_cross, rotation, spd

In = velkor.Inertia
needs_se3 = pytest.mark.skipif(not hasattr(velkor, "SE3"), reason="the SE3 class is not registered")
needs_log_cholesky = pytest.mark.skipif(not hasattr(velkor, "LogCholeskyParameters"),
                                        reason="the LogCholeskyParameters class is not registered")
RNG = np.random.default_rng(5)
BODIES = [(RNG.uniform(0.1, 3.0), RNG.standard_normal(3), spd(RNG)) for _ in range(5)]
MOTIONS = [RNG.standard_normal(6) for _ in range(5)]
EPS = 2.0 ** -52


def dense(I):
    return inertia_matrix(I.mass, I.lever, I.inertia)


@pytest.mark.parametrize("M, message", [
    (np.diag([1.0, -3.0, 1.0]), "The 3d inertia should be positive."),
    (np.array([[1.0, 2e-12, 0], [0, 1, 0], [0, 0, 1]]), "The 3d inertia should be symmetric."),
    (np.array([[1.0, 1.0, 0], [0, -1, 0], [0, 0, 1]]), "The 3d inertia should be symmetric."),  # symmetry first
    (np.full((3, 3), np.nan), "The 3d inertia should be symmetric."),
    (np.array([[1e-4, 1e-15, 0], [0, 1e-4, 0], [0, 0, 1e-4]]), "The 3d inertia should be symmetric."),
])
def test_the_constructor_refuses(M, message, raises_exactly):
    with raises_exactly(RuntimeError, message):
        In(1.0, np.zeros(3), M)


@pytest.mark.parametrize("M, stored", [
    (np.diag([1.0, 2.0, 3.0]), [1, 0, 2, 0, 0, 3]),
    (np.array([[1.0, 5e-13, 0], [0, 1, 0], [0, 0, 1]]), [1, 0, 1, 0, 0, 1]),  # relative test: accepted, lower kept
    (np.array([[1.0, 2, 0], [2, 1, 0], [0, 0, 1]]), [1, 2, 1, 0, 0, 1]),  # indefinite, non-negative diagonal
    (np.array([[1e4, 1e-9, 0], [0, 1e4, 0], [0, 0, 1e4]]), [1e4, 0, 1e4, 0, 0, 1e4]),
])
def test_the_constructor_stores_the_lower_triangle(M, stored):
    I = In(mass=-2.0, lever=np.array([1.0, 2, 3]), inertia=M)
    assert I.mass == -2.0 and list(I.lever) == [1, 2, 3]
    assert np.array_equal(I.inertia, velkor.Symmetric3(np.array(stored, float)).matrix())


@pytest.mark.parametrize("M, accepted", [
    (np.array([[1e-4, 1e-15, 0], [0, 1e-4, 0], [0, 0, 1e-4]]), True),  # absolute test of the setter
    (np.array([[1e4, 1e-9, 0], [0, 1e4, 0], [0, 0, 1e4]]), False),
    (np.diag([-1.0, 2.0, 3.0]), True),  # no positivity test
    (np.diag([np.nan, 1.0, 1.0]), False),
])
def test_the_inertia_setter(M, accepted, raises_exactly):
    I = In.Identity()
    if not accepted:
        with raises_exactly(RuntimeError, "The 3d inertia should be symmetric."):
            I.inertia = M
        assert I == In.Identity()
        return
    I.inertia = M
    assert I.inertia[0, 0] == M[0, 0] and I.inertia[1, 0] == M[1, 0]


def test_the_setter_reads_xz_and_yz_above_the_diagonal():
    I = In.Identity()
    I.inertia = np.array([[1.0, 0.0, 0.3 + 1e-13], [0.0, 1.0, 0.4 + 1e-13], [0.3, 0.4, 1.0]])
    assert I.inertia[2, 0] == 0.3 + 1e-13 and I.inertia[1, 2] == 0.4 + 1e-13


@pytest.mark.parametrize("m, c, Ic", BODIES)
def test_matrix_and_inverse(m, c, Ic):
    I = In(m, c, Ic)
    for M in (I.matrix(), I.np, np.asarray(I), I.__array__(dtype=None, copy=None)):
        assert np.allclose(M, inertia_matrix(m, c, Ic), atol=1e-13)
    assert np.allclose(I.inverse() @ I.matrix(), np.eye(6), atol=1e-10)
    assert np.array_equal(In.Identity().matrix(), np.eye(6))
    assert not np.isfinite(In.Zero().inverse()).all()


@pytest.mark.parametrize("body", BODIES)
@pytest.mark.parametrize("v", MOTIONS[:3])
def test_products_with_a_motion(body, v):
    I, m = In(*body), velkor.Motion(v)
    D = dense(I)
    product = I * m
    assert type(product) is velkor.Force and np.allclose(product.vector, D @ v, atol=1e-12)
    assert I.vtiv(m) == pytest.approx(v @ D @ v, rel=1e-12)  # twice the kinetic energy
    assert np.allclose(I.vxiv(v=m).vector, force_cross(v) @ D @ v, atol=1e-12)
    assert np.allclose(I.vxi(m), force_cross(v) @ D, atol=1e-12)
    assert np.allclose(I.ivx(m), D @ motion_cross(v), atol=1e-12)
    variation = I.variation(m)
    assert np.allclose(variation, force_cross(v) @ D - D @ motion_cross(v), atol=1e-12)
    assert np.array_equal(variation[:3, :3], np.zeros((3, 3)))


@pytest.mark.parametrize("A, B", list(zip(BODIES, BODIES[1:])))
def test_sum_and_difference(A, B):
    a, b = In(*A), In(*B)
    total = a + b
    assert np.allclose(total.matrix(), a.matrix() + b.matrix(), atol=1e-12)  # the union of two bodies
    assert (total - b).isApprox(a, 1e-10)
    alias = a
    a += b
    assert alias is a and a.isApprox(total, 1e-14)
    a -= b
    assert alias is a and a.isApprox(In(*A), 1e-10)


def test_masses_summing_to_zero_do_not_raise():
    a = In(1.0, np.array([1.0, 0, 0]), np.eye(3))
    b = In(-1.0, np.array([0.5, 0, 0]), np.eye(3))
    total = a + b
    assert total.mass == 0.0 and total.lever[0] == pytest.approx(0.5 / EPS)


@needs_se3
@pytest.mark.parametrize("body", BODIES)
def test_actions_of_a_placement(body):
    R, p = rotation(RNG), RNG.standard_normal(3)
    M, I = velkor.SE3(R, p), In(*body)
    X = motion_action(R, p)
    Xinv = np.linalg.inv(X)
    # Moving an inertia to another frame: I_a = X^-T I_b X^-1.
    assert np.allclose(I.se3Action(M).matrix(), Xinv.T @ I.matrix() @ Xinv, atol=1e-11)
    assert np.allclose(I.se3ActionInverse(M=M).matrix(), X.T @ I.matrix() @ X, atol=1e-11)
    assert I.se3Action(M).se3ActionInverse(M).isApprox(I, 1e-10)


SHAPES = [
    ("FromSphere", (2.0, 0.5), (0.2, 0.2, 0.2)),
    ("FromEllipsoid", (2.0, 1.0, 2.0, 3.0), (5.2, 4.0, 2.0)),
    ("FromCylinder", (2.0, 0.5, 3.0), (1.625, 1.625, 0.25)),
    ("FromBox", (2.0, 1.0, 2.0, 3.0), (13 / 6, 5 / 3, 5 / 6)),  # full edge lengths, whatever the docstring says
    ("FromCapsule", (2.0, 0.5, 3.0), (2.3886363636363636, 2.3886363636363636, 0.24090909090909091)),
]


@pytest.mark.parametrize("name, args, diagonal", SHAPES, ids=[s[0] for s in SHAPES])
def test_inertia_of_shapes(name, args, diagonal):
    I = getattr(In, name)(*args)
    assert I.mass == args[0] and list(I.lever) == [0, 0, 0]
    assert np.allclose(I.inertia, np.diag(diagonal), rtol=1e-12, atol=0)
    assert np.count_nonzero(I.inertia - np.diag(np.diag(I.inertia))) == 0


def test_shapes_by_keyword_and_a_capsule_without_height():
    assert In.FromBox(mass=2.0, length_x=1.0, length_y=2.0, length_z=3.0) == In.FromBox(2.0, 1.0, 2.0, 3.0)
    assert In.FromCapsule(mass=3.0, radius=0.7, height=0.0).isApprox(In.FromSphere(mass=3.0, radius=0.7), 1e-14)
    assert In.FromCylinder(mass=1.0, radius=1.0, length=2.0) == In.FromCylinder(1.0, 1.0, 2.0)
    assert In.FromEllipsoid(mass=1.0, length_x=1.0, length_y=2.0, length_z=3.0) == In.FromEllipsoid(1.0, 1.0, 2.0, 3.0)


@pytest.mark.parametrize("body", BODIES)
def test_dynamic_parameters_and_pseudo_inertia(body):
    I = In(*body)
    m, c = body[0], body[1]
    p = I.toDynamicParameters()
    assert p.shape == (10,)
    I_O = I.matrix()[3:, 3:]  # the rotational inertia about the origin
    assert np.allclose(p, [m, *(m * c), I_O[0, 0], I_O[0, 1], I_O[1, 1], I_O[0, 2], I_O[1, 2], I_O[2, 2]], atol=1e-12)
    assert In.FromDynamicParameters(p).isApprox(I, 1e-10)
    assert In.FromDynamicParameters(dynamic_parameters=p).isApprox(I, 1e-10)
    P = I.toPseudoInertia()
    assert type(P) is velkor.PseudoInertia
    assert In.FromPseudoInertia(P).isApprox(I, 1e-10) and In.FromPseudoInertia(pseudo_inertia=P).isApprox(I, 1e-10)


@pytest.mark.parametrize("n", [7, 9, 11, 0])
def test_dynamic_parameters_of_another_size(n, raises_exactly):
    with raises_exactly(ValueError, f"Wrong size: params({n}, 1) but should have the following shape (10, 1)"):
        In.FromDynamicParameters(np.ones(n))


def test_zero_mass_parameters_raise_nothing():
    I = In.FromDynamicParameters(np.array([0.0, 1, 0, 0, 1, 0, 1, 0, 0, 1]))
    assert np.isinf(I.lever[0]) and np.isnan(I.inertia).any()


@needs_log_cholesky
def test_from_log_cholesky_parameters():
    I = In.FromLogCholeskyParameters(velkor.LogCholeskyParameters(np.zeros(10)))
    assert I.mass == 1.0 and list(I.lever) == [0, 0, 0] and np.allclose(I.inertia, 2 * np.eye(3), atol=1e-15)
    theta = RNG.standard_normal(10) * 0.3
    J = In.FromLogCholeskyParameters(log_cholesky_parameters=velkor.LogCholeskyParameters(theta))
    assert J.mass == pytest.approx(np.exp(2 * theta[0])) and np.allclose(J.lever, theta[7:], atol=1e-12)
    assert np.linalg.eigvalsh(J.matrix()).min() > 0


@pytest.mark.parametrize("a, b, prec, approx", [
    (In(1e6, np.ones(3), np.eye(3)), In(1e6 + 1e-7, np.ones(3), np.eye(3)), 1e-12, False),  # masses absolutely
    (In(1.0, np.ones(3), np.eye(3)), In(1.0 + 1e-13, np.ones(3), np.eye(3)), 1e-12, True),
    (In(1.0, np.zeros(3), np.eye(3)), In(1.0, np.full(3, 1e-100), np.eye(3)), 1e-12, False),
    (In(1.0, np.ones(3), np.eye(3)), In(1.0, np.ones(3), np.eye(3) * (1 + 1e-9)), 1e-12, False),
])
def test_is_approx(a, b, prec, approx):
    assert a.isApprox(b, prec) is approx and b.isApprox(other=a, prec=prec) is approx


def test_comparisons_and_special_values():
    nan = In.Identity()
    nan.mass = np.nan
    assert not (nan == nan.copy()) and nan != nan.copy() and not nan.isApprox(nan) and not nan.isZero()
    assert In.Zero().isZero(0.0) and not In.Identity().isZero() and In.Zero() == In()
    assert not (In.Zero() == 0) and In.Zero() != 0
    for _ in range(20):
        r = In.Random()
        assert 0.0 <= r.mass <= 2.0 and np.linalg.eigvalsh(r.inertia).min() > -1e-14
        r.setRandom()
        assert 0.0 <= r.mass <= 1.0 and np.all(np.abs(r.lever) <= 1.0)
    I = In.Random()
    I.setIdentity()
    assert I == In.Identity()
    I.setZero()
    assert I == In.Zero()


def test_lever_is_a_view_that_keeps_the_inertia_alive():
    I = In.Identity()
    lever = I.lever
    lever[0] = 5.0
    assert I.lever[0] == 5.0 and lever.base is I
    del I
    gc.collect()
    assert lever[0] == 5.0
    velkor.sharedMemory(False)
    J = In.Identity()
    J.lever[0] = 5.0
    assert J.lever[0] == 0.0
    J.lever = np.array([1.0, 2.0, 3.0])
    J.mass = 4.0
    assert list(J.lever) == [1, 2, 3] and J.mass == 4.0
    inertia = J.inertia
    inertia[0, 0] = 9.0  # a new array built from the stored values: the caller's own
    assert inertia[0, 0] == 9.0 and J.inertia[0, 0] == 1.0


def test_text():
    assert str(In.Identity()) == "  m = 1\n  c = 0 0 0\n  I = \n1 0 0\n0 1 0\n0 0 1"
    assert repr(In.Zero()) == str(In.Zero()) and not str(In.Zero()).endswith("\n")


def test_copies_and_pickling():
    I = In(*BODIES[0])
    for other in (I.copy(), copy.copy(I), copy.deepcopy(I), I.cast(), In(I), In(clone=I),
                  pickle.loads(pickle.dumps(I))):
        assert type(other) is In and other == I and other is not I
        other.setZero()
        assert I.mass == BODIES[0][0]
    mass, lever, inertia = I.__getinitargs__()
    assert In(mass, lever, inertia).isApprox(I, 1e-15) and inertia.shape == (3, 3)
    docs = [line.strip() for line in In.__init__.__doc__.splitlines() if "Copy constructor from" in line]
    assert docs == [f"Copy constructor from {In.__module__}.Inertia -> {In.__module__}.Inertia"] * 2


def test_every_inertia_pickles_back():
    # Values that the checked constructor refuses still load: the pickle carries the raw values.
    odd = In.Identity()
    odd.inertia = np.diag([-1.0, 2.0, 3.0])
    nan = In.Identity()
    nan.lever = np.array([np.nan, np.inf, -0.0])
    nan.note = "instance attributes travel too"
    for I in (odd, nan):
        back = pickle.loads(pickle.dumps(I))
        assert np.array_equal(back.lever, I.lever, equal_nan=True)
        assert np.array_equal(back.inertia, I.inertia, equal_nan=True) and back.mass == I.mass
    assert pickle.loads(pickle.dumps(nan)).note == nan.note
    assert pickle.loads(pickle.dumps(In.Identity(), protocol=0)) == In.Identity()
    target = In.Identity()
    with pytest.raises(ValueError):
        target.__setstate__((1.0,))
    with pytest.raises(TypeError):
        target.__setstate__((2.0, np.zeros(3), np.zeros(6), "not a dict"))
    assert target == In.Identity()


def test_docstrings():
    assert In.__doc__.startswith("This class represenses a sparse version of a Spatial Inertia and its is defined")
    assert "Returns the Inertia of a box shape with a mass and of dimension the semi axis of length_{x,y,z}." in \
        In.FromBox.__doc__
    assert "Builds and inertia matrix from a vector of dynamic parameters.\n" in In.FromDynamicParameters.__doc__
    assert "Initialize from mass, lever and 3d inertia." in In.__init__.__doc__
    assert "Returns the time derivative of the inertia." in In.variation.__doc__
