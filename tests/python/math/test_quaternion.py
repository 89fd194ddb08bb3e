"""Quaternion: constructors, accessors, arithmetic against formulas written here, text, index access."""
import math

import numpy as np
import pytest
from scipy.spatial.transform import Rotation, Slerp

import velkor
from velkor import AngleAxis, Quaternion

RNG = np.random.default_rng(7)


def xyzw(q):
    return np.array([q.x, q.y, q.z, q.w])


def hamilton(a, b):
    """Product of two (x, y, z, w) quaternions, a on the left."""
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array(
        [
            aw * bx + ax * bw + ay * bz - az * by,
            aw * by + ay * bw + az * bx - ax * bz,
            aw * bz + az * bw + ax * by - ay * bx,
            aw * bw - ax * bx - ay * by - az * bz,
        ]
    )


def matrix_of(c):
    """Rotation matrix of (x, y, z, w), without normalising."""
    x, y, z, w = c
    return np.array(
        [
            [1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
            [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
            [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)],
        ]
    )


RANDOM_COEFFS = [RNG.normal(size=4) for _ in range(5)] + [np.array([0.0, 0.0, 0.0, 2.0])]


def test_class_is_shared_with_the_collision_module_and_documented():
    import ostrel_pywrap

    assert velkor.Quaternion is ostrel_pywrap.Quaternion
    assert Quaternion.__doc__.startswith("Quaternion representing rotation.\n\nSupported operations ('q is a Quaternion")
    init_doc = Quaternion.__init__.__doc__
    assert "Initialize from coefficients." in init_doc
    assert "The [] operator numbers them differently, 0...4 for *x* *y* *z* *w*!" in init_doc
    assert "Returns the unique identity of an object.\n" in Quaternion.id.__doc__


def test_constructors_follow_their_argument_orders():
    identity = Quaternion(1, 0, 0, 0)  # w first
    assert identity.w == 1.0 and identity[3] == 1.0 and identity.x == 0.0 and identity[0] == 0.0
    assert Quaternion(np.array([0.0, 0.0, 0.0, 1.0])) == identity == Quaternion.Identity()
    c = np.array([0.1, -0.2, 0.3, 0.9])
    q = Quaternion(c)
    assert np.array_equal(xyzw(q), c)
    copy = Quaternion(q)
    assert copy == q and copy.id() != q.id()
    assert Quaternion(1.0, 2.0, 3.0, 4.0).coeffs().tolist() == [2.0, 3.0, 4.0, 1.0]


def test_default_quaternion_is_the_identity():
    assert np.array_equal(xyzw(Quaternion()), [0, 0, 0, 1])


@pytest.mark.parametrize(
    "R",
    [
        np.eye(3),
        np.diag([-1.0, -1.0, 1.0]),
        np.diag([1.0, -1.0, -1.0]),
        np.diag([-1.0, 1.0, -1.0]),
        Rotation.from_rotvec([0.3, -1.2, 2.0]).as_matrix(),
        Rotation.from_rotvec([3.1, 0.05, 0.0]).as_matrix(),
    ],
)
def test_from_rotation_matrix_reproduces_the_matrix(R):
    q = Quaternion(R)
    assert np.allclose(matrix_of(xyzw(q)), R, atol=1e-12)
    assert np.allclose(q.matrix(), R, atol=1e-12) and np.allclose(q.toRotationMatrix(), R, atol=1e-12)


def test_half_turn_about_z_takes_the_diagonal_branch():
    assert np.array_equal(xyzw(Quaternion(np.diag([-1.0, -1.0, 1.0]))), [0, 0, 1, 0])


def test_from_angle_axis_keeps_the_axis_length():
    q = Quaternion(AngleAxis(0.8, np.array([0.0, 0.0, 2.0])))
    assert np.allclose(xyzw(q), [0, 0, 2 * math.sin(0.4), math.cos(0.4)])
    assert q.norm() > 1.0
    other = Quaternion()
    assert other.assign(AngleAxis(0.8, np.array([0.0, 0.0, 2.0]))) is other and other == q


@pytest.mark.parametrize("c", RANDOM_COEFFS)
def test_matrix_product_and_rotation_follow_the_formulas(c):
    q = Quaternion(c)
    o = Quaternion(RNG.normal(size=4))
    v = RNG.normal(size=3)
    assert np.allclose(q.matrix(), matrix_of(c), atol=1e-12)
    assert np.allclose(xyzw(q * o), hamilton(c, xyzw(o)), atol=1e-12)
    assert np.allclose(q * v, matrix_of(c) @ v, atol=1e-12)
    assert np.allclose(q._transformVector(v), matrix_of(c) @ v, atol=1e-12)
    assert np.allclose(xyzw(q.conjugate()), [-c[0], -c[1], -c[2], c[3]])
    assert np.allclose(xyzw(q.inverse()), np.array([-c[0], -c[1], -c[2], c[3]]) / c.dot(c))
    assert q.dot(o) == pytest.approx(c.dot(xyzw(o)))
    assert q.squaredNorm() == pytest.approx(c.dot(c)) and abs(q) == q.norm() == pytest.approx(np.linalg.norm(c))
    assert np.array_equal(q.vec(), c[:3])


def test_unit_rotations_agree_with_scipy():
    for _ in range(5):
        r1, r2 = Rotation.random(2, random_state=3)
        q1, q2 = Quaternion(r1.as_quat()), Quaternion(r2.as_quat())
        assert np.allclose((q1 * q2).matrix(), (r1 * r2).as_matrix(), atol=1e-12)
        expected = (r1 * r2.inv()).magnitude()
        assert q1.angularDistance(q2) == pytest.approx(expected, abs=1e-12)


def test_in_place_product_keeps_the_object():
    q = Quaternion(RNG.normal(size=4))
    o = Quaternion(RNG.normal(size=4))
    expected = q * o
    ident, before = id(q), q.id()
    q *= o
    assert id(q) == ident and q.id() == before and q == expected


def test_non_unit_quaternions_are_never_normalised_implicitly():
    q = Quaternion(0, 0, 0, 2)  # w, x, y, z
    assert q.norm() == 2.0
    assert not np.allclose(q.matrix() @ q.matrix().T, np.eye(3))
    n = q.normalized()
    assert np.array_equal(xyzw(n), [0, 0, 1, 0]) and np.array_equal(xyzw(q), [0, 0, 2, 0])
    assert q.normalize() is q and np.array_equal(xyzw(q), [0, 0, 1, 0])


def test_zero_quaternion_edges():
    zero = Quaternion(0, 0, 0, 0)
    assert np.array_equal(xyzw(zero.inverse()), [0, 0, 0, 0])
    assert np.array_equal(xyzw(zero.normalized()), [0, 0, 0, 0])
    assert zero.normalize() is zero and np.array_equal(xyzw(zero), [0, 0, 0, 0])
    assert zero.isApprox(Quaternion(0, 0, 0, 0))
    assert not zero.isApprox(Quaternion(1e-10, 0, 0, 0)) and not Quaternion(1e-10, 0, 0, 0).isApprox(zero)


def test_is_approx_bound_is_inclusive_and_default_precision_is_1e_12():
    q = Quaternion(1.0, 0.0, 0.0, 0.0)
    assert q.isApprox(Quaternion(1.0 + 1e-13, 0.0, 0.0, 0.0))
    assert not q.isApprox(Quaternion(1.0 + 1e-11, 0.0, 0.0, 0.0))
    for delta in (1e-13, 1e-11, 0.5):
        other = Quaternion(1.0 + delta, 0.0, 0.0, 0.0)
        assert q.isApprox(other) == q.isApprox(other, 1e-12)
    assert Quaternion(2.0, 0, 0, 0).isApprox(Quaternion(2.5, 0, 0, 0), prec=0.25)  # |0.5|^2 == 0.25^2 * 4
    assert not q.isApprox(Quaternion(float("nan"), 0, 0, 0))


@pytest.mark.parametrize(
    "a, b",
    [
        ([1.0, 2.0, 3.0], [1.0, 2.0, 3.0]),
        ([1.0, 0.0, 0.0], [0.0, 1.0, 0.0]),
        ([0.3, -0.4, 2.0], [-1.0, 0.5, 0.2]),
        ([1.0, 0.0, 0.0], [-1.0, 0.0, 0.0]),
        ([0.0, 0.0, 0.0], [1.0, 0.0, 0.0]),
    ],
)
def test_from_two_vectors_agree_and_rotate_a_onto_b(a, b):
    a, b = np.array(a), np.array(b)
    by_init = Quaternion(a, b)
    by_static = Quaternion.FromTwoVectors(a, b)
    target = Quaternion()
    assert target.setFromTwoVectors(a, b) is target
    assert xyzw(by_init).tolist() == xyzw(by_static).tolist() == xyzw(target).tolist()
    if np.linalg.norm(a) > 0:
        rotated = by_init * (a / np.linalg.norm(a))
        assert np.allclose(rotated, b / np.linalg.norm(b), atol=1e-12)


def test_from_two_vectors_special_cases():
    same = Quaternion.FromTwoVectors(np.array([0.3, 2.0, -1.0]), np.array([0.3, 2.0, -1.0]))
    assert np.array_equal(same.vec(), [0, 0, 0]) and same.w == pytest.approx(1.0)
    opposite = Quaternion.FromTwoVectors(np.array([1.0, 0.0, 0.0]), np.array([-1.0, 0.0, 0.0]))
    assert opposite.w == 0.0 and opposite.vec()[0] == pytest.approx(0.0) and np.linalg.norm(opposite.vec()) == 1.0
    zero = Quaternion.FromTwoVectors(np.zeros(3), np.array([1.0, 0.0, 0.0]))
    assert xyzw(zero).tolist() == [0.0, 0.0, 0.0, 0.7071067811865476]


def test_slerp_edges():
    a = Quaternion(Rotation.from_rotvec([0.2, 0.1, -0.3]).as_quat())
    b = Quaternion(Rotation.from_rotvec([-1.0, 0.4, 0.6]).as_quat())
    assert a.slerp(0.0, b) == a
    assert a.slerp(1.0, b).isApprox(b)
    negated = Quaternion(-b.w, -b.x, -b.y, -b.z)
    assert a.slerp(1.0, negated).isApprox(b)  # a . negated < 0: the other sign is taken
    half = a.slerp(0.5, b)
    expected = Rotation.from_quat([xyzw(a), xyzw(b)])
    assert np.allclose(half.matrix(), Slerp([0, 1], expected)(0.5).as_matrix(), atol=1e-12)
    linear = a.slerp(0.25, a)  # |dot| >= 1 - 2^-52: linear blend
    assert np.allclose(xyzw(linear), xyzw(a), atol=1e-15)


def test_coefficient_properties_and_index_access():
    q = Quaternion()
    for i, name in enumerate("xyzw"):
        setattr(q, name, float(i + 1))
        assert q[i] == float(i + 1)
        q[i] = 10.0 * (i + 1)
        assert getattr(q, name) == 10.0 * (i + 1)
    assert len(q) == 4
    assert [c for c in q] == [10.0, 20.0, 30.0, 40.0]  # iteration ends with IndexError


@pytest.mark.parametrize("index", [4, -1, 100, -5])
def test_index_out_of_range_raises_index_error_and_changes_nothing(index, raises_exactly):
    q = Quaternion(1, 2, 3, 4)
    with raises_exactly(IndexError, "Index %d out of range 0..3." % index):
        q[index]
    with raises_exactly(IndexError, "Index %d out of range 0..3." % index):
        q[index] = 5.0
    assert xyzw(q).tolist() == [2.0, 3.0, 4.0, 1.0]


@pytest.mark.parametrize(
    "coeffs, text",
    [
        ([0.0, 0.0, 0.0, 1.0], "(x,y,z,w) = 0 0 0 1\n"),
        ([0.5, -0.5, 0.5, -0.5], "(x,y,z,w) =  0.5 -0.5  0.5 -0.5\n"),
        ([1.0 / 3.0, 2.0, -100.0, 1e-7], "(x,y,z,w) = 0.333333        2     -100    1e-07\n"),
    ],
)
def test_text(coeffs, text):
    q = Quaternion(np.array(coeffs))
    assert str(q) == text and repr(q) == text


def test_equality_is_ieee_and_falls_back_for_other_types():
    assert Quaternion(0.0, 1.0, 0.0, 0.0) == Quaternion(-0.0, 1.0, 0.0, 0.0)
    nan = Quaternion(float("nan"), 0, 0, 0)
    assert not (nan == nan) and nan != nan
    q = Quaternion()
    assert (q == "text") is False and (q != 3) is True
    with pytest.raises(TypeError):
        q * "text"


def test_coeffs_view_follows_the_quaternion_and_keeps_it_alive():
    q = Quaternion(1, 2, 3, 4)
    view = q.coeffs()
    assert not view.flags.writeable and view.flags.f_contiguous
    q.x = 7.0
    assert view[0] == 7.0
    with pytest.raises(ValueError):
        view[0] = 1.0
    del q
    assert view.tolist() == [7.0, 3.0, 4.0, 1.0]


def test_coeffs_is_a_writeable_snapshot_when_shared_memory_is_off():
    velkor.sharedMemory(False)
    q = Quaternion(1, 2, 3, 4)
    snapshot = q.coeffs()
    q.x = 7.0
    assert snapshot.flags.writeable and snapshot[0] == 2.0
    snapshot[1] = 0.0
    assert q.y == 3.0


def test_id_is_stable_distinct_and_aligned():
    qs = [Quaternion(RNG.normal(size=4)) for _ in range(4)] + [Quaternion(1, 0, 0, 0) * Quaternion()]
    ids = [q.id() for q in qs]
    assert len(set(ids)) == len(ids) and ids == [q.id() for q in qs]
    assert all(i % 16 == 0 for i in ids)


@pytest.mark.parametrize("args", [(np.zeros((3, 4)),), ("xyzw",), (1.0, 2.0), (None,), (np.zeros(4, dtype=complex),)])
def test_unconvertible_arguments_are_refused(args, argument_error):
    with argument_error():
        Quaternion(*args)


@pytest.mark.parametrize(
    "array, message",
    [
        (np.zeros(5), "The number of rows does not fit with the matrix type."),
        (np.zeros(3), "The number of columns does not fit with the matrix type."),
    ],
)
def test_one_dimensional_arrays_of_other_lengths_fail_in_the_matrix_conversion(array, message, raises_exactly):
    # A 1-D array passes the 3x3 acceptance test; its length is checked when it is converted.
    with raises_exactly(RuntimeError, message):
        Quaternion(array)


def test_dot_and_angular_distance_accept_quaternions_only(argument_error):
    q = Quaternion()
    assert q.dot(Quaternion(1, 0, 0, 0)) == 1.0
    assert q.angularDistance(Quaternion(AngleAxis(0.5, np.array([0.0, 1.0, 0.0])))) == pytest.approx(0.5)
    with argument_error():
        q.dot(AngleAxis())
    with argument_error():
        q *= np.zeros(3)
