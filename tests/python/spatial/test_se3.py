"""SE3: construction, views of rotation and translation, actions, matrices, comparisons, random draws,
interpolation, array protocol, copies, pickling and text."""
import copy
import ctypes
import gc
import math
import pickle
import weakref

import numpy as np
import pytest

import velkor
from velkor import SE3

LIBC = ctypes.CDLL(None)
RAND_MAX = 2147483647


def rotation_z(angle):
    c, s = math.cos(angle), math.sin(angle)
    return np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]])


def skew(p):
    return np.array([[0.0, -p[2], p[1]], [p[2], 0.0, -p[0]], [-p[1], p[0], 0.0]])


def sample():
    R = rotation_z(0.3) @ np.array([[1.0, 0, 0], [0, math.cos(1.1), -math.sin(1.1)], [0, math.sin(1.1), math.cos(1.1)]])
    return SE3(R, np.array([0.5, -1.0, 2.0]))


# --- construction ------------------------------------------------------------------------------------------

@pytest.mark.parametrize("make", [lambda: SE3(0), lambda: SE3(7), lambda: SE3(int=3), SE3.Identity, SE3])
def test_identity_constructions(make):
    M = make()
    assert np.array_equal(M.rotation, np.eye(3)) and np.array_equal(M.translation, np.zeros(3))
    assert M.isIdentity(0.0)


def test_rotation_translation_stored_unchanged():
    A = np.arange(9.0).reshape(3, 3)  # not a rotation: stored as given
    M = SE3(rotation=A, translation=np.array([1.0, 2.0, 3.0]))
    assert np.array_equal(M.rotation, A) and np.array_equal(M.translation, [1, 2, 3])
    inv = M.inverse()
    assert np.array_equal(inv.rotation, A.T)
    assert np.allclose(inv.translation, -A.T @ [1, 2, 3])


@pytest.mark.parametrize("coeffs, expected", [
    ((0.0, 0.0, 0.0, 1.0), np.eye(3)),
    ((0.0, 0.0, 0.0, 2.0), np.eye(3)),  # not normalised: a pure scalar part leaves the identity
    ((2.0, 0.0, 0.0, 0.0), np.diag([1.0, -7.0, -7.0])),
    ((1.0, 0.0, 0.0, 0.0), np.diag([1.0, -1.0, -1.0])),
])
def test_quaternion_constructor_does_not_normalise(coeffs, expected):
    x, y, z, w = coeffs
    M = SE3(quat=velkor.Quaternion(w, x, y, z), translation=np.array([1.0, 2.0, 3.0]))
    assert np.allclose(M.rotation, expected, atol=1e-15)
    assert np.array_equal(M.translation, [1, 2, 3])


def test_homogeneous_constructor_ignores_last_row():
    H = np.eye(4)
    H[:3, :3] = sample().rotation
    H[:3, 3] = [4, 5, 6]
    for last_row in ([0, 0, 0, 1], [7, 8, 9, 10], [np.nan] * 4):
        H[3] = last_row
        M = SE3(array=H)
        assert np.array_equal(M.homogeneous[:3], H[:3]) and np.array_equal(M.homogeneous[3], [0, 0, 0, 1])


def test_cast_and_copy_constructors_are_independent():
    M = sample()
    for other in (SE3(M), SE3(clone=M), M.cast(), M.copy(), copy.copy(M), copy.deepcopy(M), M.__deepcopy__({})):
        assert type(other) is SE3 and other == M
        other.translation[0] = 100.0
        assert M.translation[0] == 0.5
    assert sum("Copy constructor from velkor_pywrap_default.SE3 -> velkor_pywrap_default.SE3" in line
               for line in SE3.__init__.__doc__.splitlines()) == 2


def test_bad_arguments_match_no_overload(argument_error):
    for args in [(np.eye(3),), (np.eye(3), np.zeros(4)), (1.5,), ("SE3",), (np.eye(5),)]:
        with argument_error():
            SE3(*args)
    with argument_error():
        SE3().__deepcopy__([])


# --- rotation and translation as views ---------------------------------------------------------------------

@pytest.mark.parametrize("name, index, shape", [("rotation", (0, 0), (3, 3)), ("translation", (0,), (3,))])
def test_member_views_write_through_and_keep_the_owner_alive(name, index, shape):
    M = SE3.Identity()
    array = getattr(M, name)
    assert array.shape == shape and array.dtype == np.float64
    array[index] = 5.0
    assert getattr(M, name)[index] == 5.0
    M.setIdentity()
    assert array[index] == (1.0 if name == "rotation" else 0.0)  # the view sees later changes
    owner = weakref.ref(M)
    del M
    gc.collect()
    assert owner() is not None  # the view keeps the placement alive
    array[index] = 3.0
    assert getattr(owner(), name)[index] == 3.0
    del array
    gc.collect()
    assert owner() is None


@pytest.mark.parametrize("name, index", [("rotation", (0, 0)), ("translation", (0,))])
def test_member_copies_when_shared_memory_is_off(name, index):
    M = SE3.Identity()
    velkor.sharedMemory(False)
    array = getattr(M, name)
    array[index] = 5.0
    assert getattr(M, name)[index] != 5.0
    assert array.flags.c_contiguous


def test_member_setters():
    M = SE3.Identity()
    M.rotation = rotation_z(0.5)
    M.translation = np.array([1.0, 2.0, 3.0])
    assert np.array_equal(M.rotation, rotation_z(0.5)) and np.array_equal(M.translation, [1, 2, 3])
    M.rotation = np.ones((3, 3))  # unchecked
    assert np.array_equal(M.rotation, np.ones((3, 3)))


# --- actions -----------------------------------------------------------------------------------------------

def test_point_and_placement_actions():
    M, N, x = sample(), SE3.Random(), np.array([0.3, -0.2, 1.5])
    R, p = M.rotation, M.translation
    assert np.allclose(M.act(x), R @ x + p) and np.allclose(M * x, M.act(x))
    assert np.allclose(M.actInv(x), R.T @ (x - p))
    MN = M * N
    assert MN == M.act(N)
    assert np.allclose(MN.rotation, R @ N.rotation) and np.allclose(MN.translation, R @ N.translation + p)
    assert M.actInv(N).isApprox(M.inverse() * N)
    assert (~M) == M.inverse()
    assert (M.inverse() * M).isIdentity(1e-12)
    assert np.allclose(M.act(M.actInv(x)), x)


def test_motion_force_inertia_actions():
    M = sample()
    R, p = M.rotation, M.translation
    v, w = np.array([0.1, 0.2, 0.3]), np.array([-0.4, 0.5, 0.6])
    m = velkor.Motion(v, w)
    am = M.act(m)
    assert type(am) is velkor.Motion
    assert np.allclose(am.angular, R @ w) and np.allclose(am.linear, R @ v + np.cross(p, R @ w))
    assert np.allclose((M * m).vector, am.vector)
    assert np.allclose(M.actInv(m).linear, R.T @ (v - np.cross(p, w)))
    assert np.allclose(M.act(M.actInv(m)).vector, m.vector)
    f = velkor.Force(v, w)
    af = M.act(f)
    assert type(af) is velkor.Force
    assert np.allclose(af.linear, R @ v) and np.allclose(af.angular, R @ w + np.cross(p, R @ v))
    assert np.allclose(M.actInv(f).angular, R.T @ (w - np.cross(p, v)))
    assert np.allclose((M * f).vector, af.vector)
    I = velkor.Inertia.Random()
    aI = M.act(I)
    assert type(aI) is velkor.Inertia and aI.mass == I.mass
    assert np.allclose(aI.lever, R @ I.lever + p) and np.allclose(aI.inertia, R @ I.inertia @ R.T)
    assert np.allclose(M.actInv(I).lever, R.T @ (I.lever - p))
    assert (M * I).isApprox(aI) and M.act(M.actInv(I)).isApprox(I)


# --- matrices (action, dual action, homogeneous) -----------------------------------------------------------

def test_action_matrices():
    M = sample()
    R, p = M.rotation, M.translation
    X = np.block([[R, skew(p) @ R], [np.zeros((3, 3)), R]])
    assert np.allclose(M.action, X) and np.allclose(M.toActionMatrix(), X)
    assert np.allclose(M.actionInverse, M.inverse().action)
    assert np.allclose(M.toActionMatrixInverse(), np.linalg.inv(X))
    assert np.allclose(M.dualAction, M.toActionMatrixInverse().T)
    assert np.allclose(M.toDualActionMatrix(), np.block([[R, np.zeros((3, 3))], [skew(p) @ R, R]]))
    m = velkor.Motion.Random()
    assert np.allclose(M.action @ m.vector, M.act(m).vector)
    H = M.homogeneous
    assert H.shape == (4, 4) and np.array_equal(H[:3, :3], R) and np.array_equal(H[:3, 3], p)
    assert np.array_equal(H[3], [0, 0, 0, 1]) and np.array_equal(M.np, H)
    for I in (SE3.Identity().action, SE3.Identity().actionInverse, SE3.Identity().dualAction):
        assert np.array_equal(I, np.eye(6))
    T = SE3(np.eye(3), np.array([1.0, 0.0, 0.0]))
    assert np.array_equal(T.action[:3, 3:], [[0, 0, 0], [0, 0, -1], [0, 1, 0]])


def test_array_protocol():
    M = sample()
    assert np.array_equal(np.asarray(M), M.homogeneous)
    assert np.array_equal(M.__array__(dtype=float, copy=True), M.homogeneous)
    assert np.array_equal(np.array(M, dtype=np.float32), M.homogeneous.astype(np.float32))


# --- comparisons -------------------------------------------------------------------------------------------

def test_is_approx():
    A = SE3(rotation_z(0.2), np.zeros(3))
    B = SE3(rotation_z(0.2 + 1e-14), np.zeros(3))
    assert A.isApprox(B) and not A.isApprox(B, prec=1e-16)
    C = SE3(rotation_z(0.2), np.array([1e-3, 0, 0]))
    assert not A.isApprox(C, 1.0) and not C.isApprox(A, 1e10)
    N = SE3(rotation_z(0.2), np.array([np.nan, 0, 0]))
    assert not N.isApprox(N)


@pytest.mark.parametrize("perturb, prec, expected", [
    (0.0, 0.0, True), (1e-13, 0.0, False), (1e-13, 1e-12, True), (1e-11, 1e-12, False), (np.nan, 1.0, False),
])
def test_is_identity(perturb, prec, expected):
    for where in ("diagonal", "off", "translation"):
        M = SE3.Identity()
        if where == "diagonal":
            M.rotation[1, 1] += perturb
        elif where == "off":
            M.rotation[0, 2] = perturb
        else:
            M.translation[2] = perturb
        assert M.isIdentity(prec) is expected, where
    assert SE3.Identity().isIdentity() and not sample().isIdentity()


def test_equality_and_nan():
    M = sample()
    assert M == SE3(M) and not (M != SE3(M))
    N = SE3(M)
    N.translation[1] = np.nan
    assert not (N == N) and N != N
    O = SE3(M)
    O.rotation[2, 1] += 1e-16 if O.rotation[2, 1] != 0 else 1.0
    assert O != M


# --- random draws ------------------------------------------------------------------------------------------

def expected_random():
    """The placement that six C generator draws give: a uniform quaternion, then the translation."""
    u1, u2, u3, tx, ty, tz = (LIBC.rand() for _ in range(6))
    u1, u2, u3 = u1 / RAND_MAX, u2 / RAND_MAX, u3 / RAND_MAX
    s1, s2 = math.sqrt(1 - u1), math.sqrt(u1)
    q = velkor.Quaternion(s1 * math.sin(2 * math.pi * u2), s1 * math.cos(2 * math.pi * u2),
                          s2 * math.sin(2 * math.pi * u3), s2 * math.cos(2 * math.pi * u3))
    return q.matrix(), np.array([2 * r / RAND_MAX - 1 for r in (tx, ty, tz)])


@pytest.mark.parametrize("seed", [0, 1, 12345])
def test_random_placements_follow_the_c_generator(seed):
    LIBC.srand(seed)
    R, p = expected_random()
    LIBC.srand(seed)
    A = SE3.Random()
    assert np.allclose(A.rotation, R, atol=1e-15) and np.allclose(A.translation, p, atol=1e-15)
    LIBC.srand(seed)
    B = SE3.Identity()
    assert B.setRandom() is None and B == A
    assert np.allclose(A.rotation @ A.rotation.T, np.eye(3))
    assert np.all(np.abs(A.translation) <= 1)


# --- interpolation -----------------------------------------------------------------------------------------

def test_interpolation_end_points_and_extrapolation():
    A, B = sample(), SE3.Random()
    assert SE3.Interpolate(A, B, 0.0).isApprox(A)
    assert SE3.Interpolate(A, B, 1.0).isApprox(B)
    assert SE3.Interpolate(A=A, B=B, alpha=-1.0).isApprox(A * (A.inverse() * B).inverse())
    for alpha in (-2.0, 0.3, 0.5, 3.0):
        assert SE3.Interpolate(A, A, alpha).isApprox(A)
    T1, T2 = SE3(np.eye(3), np.array([1.0, 2, 3])), SE3(np.eye(3), np.array([3.0, -2, 7]))
    mid = SE3.Interpolate(T1, T2, 0.5)
    assert np.allclose(mid.translation, [2, 0, 5]) and np.allclose(mid.rotation, np.eye(3))
    half = SE3.Interpolate(SE3.Identity(), SE3(rotation_z(1.0), np.zeros(3)), 0.5)
    assert np.allclose(half.rotation, rotation_z(0.5))


# --- pickling and text ------------------------------------------------------------------------------------

def test_pickling_is_exact():
    M = SE3.Random()
    R, p = M.__getinitargs__()
    assert np.array_equal(R, M.rotation) and np.array_equal(p, M.translation)
    R[0, 0] = 10.0  # a copy
    assert M.rotation[0, 0] != 10.0
    back = pickle.loads(pickle.dumps(M))
    assert type(back) is SE3 and back == M
    M.label = "base"  # attributes set from Python travel with the placement
    back = pickle.loads(pickle.dumps(M))
    assert back == M and back.label == "base"


def test_str_and_repr():
    assert str(SE3.Identity()) == "  R =\n1 0 0\n0 1 0\n0 0 1\n  p = 0 0 0\n"
    assert str(SE3(np.eye(3), np.array([1.5, -2.0, 10.0]))).endswith("  p = 1.5  -2  10\n")
    assert repr(SE3.Identity()) == "SE3(array([[1., 0., 0., 0.],[0., 1., 0., 0.],[0., 0., 1., 0.],[0., 0., 0., 1.]]))"
    M = sample()
    assert np.allclose(eval(repr(M), {"SE3": SE3, "array": np.array}).homogeneous, M.homogeneous, atol=1e-8)


def test_docstrings():
    assert SE3.__doc__.startswith("SE3 transformation defined by a 3d vector and a rotation matrix.")
    assert SE3.homogeneous.__doc__.startswith("Returns the equivalent homegeneous matrix (acting on SE3).")
    assert "This is equivalent to do m.inverse().action" in SE3.actionInverse.__doc__
    assert "Returns the result of the inverse of *this onto an Inertia." in SE3.actInv.__doc__
    assert "such that the result C = A + (B-A)*t if it would be applied on classic Euclidian space." in \
        SE3.Interpolate.__doc__


# --- the vector class --------------------------------------------------------------------------------------

def test_vector_proxies_membership_and_lists():
    A, B = SE3.Random(), SE3.Random()
    v = velkor.StdVec_SE3(3, A)
    A.translation[0] = 50.0
    assert all(M != A for M in v)  # copies of the value
    proxy = v[0]
    rotation = proxy.rotation  # a view until the vector's storage moves (it grows), then read-only
    for _ in range(100):
        v.append(B)
    with pytest.raises(ValueError, match="read-only"):
        rotation[0, 0] = 42.0
    assert v[0].rotation[0, 0] != 42.0 and proxy.rotation[0, 0] != 42.0
    translation = proxy.translation
    translation[1] = 7.0  # writes element 0 in place, even after the vector grew
    assert v[0].translation[1] == 7.0
    del v[2:]
    del v[0]
    assert proxy.translation[1] == 7.0 and v[0].translation[1] != 7.0  # detached with its last value
    N = SE3.Identity()
    N.rotation[0, 0] = np.nan
    v.append(N)
    assert N not in v and v[len(v) - 1] not in v and 5 not in v
    items = [SE3.Identity(), SE3.Identity()]
    first = items[0]
    assert velkor.StdVec_SE3.__len__(items) == 2
    velkor.StdVec_SE3.__setitem__(items, 0, B)
    assert items[0] is first and first == B
