"""Symmetric3: construction, products and decompositions against dense 3x3 references, comparisons,
copies, text and pickling."""
import copy
import pickle

import numpy as np
import pytest

import velkor
from spatial_reference import is_uniform_draw, rotation, skew, spd

S3 = velkor.Symmetric3
RNG = np.random.default_rng(3)
DENSE = [spd(RNG) for _ in range(4)] + [RNG.standard_normal((3, 3)) + RNG.standard_normal((3, 3)).T]


def lower(M):
    return np.array([M[0, 0], M[1, 0], M[1, 1], M[2, 0], M[2, 1], M[2, 2]])


def sym(M):
    return np.tril(M) + np.tril(M, -1).T


def test_constructors():
    M = np.array([[1.0, 9.0, 9.0], [2.0, 3.0, 9.0], [4.0, 5.0, 6.0]])
    expected = [1, 2, 3, 4, 5, 6]
    for S in (S3(M), S3(I=M), S3(np.arange(1.0, 7.0)), S3(1, 2, 3, 4, 5, 6), S3(S3(M)), S3(other=S3(M)),
              S3(clone=S3(M))):
        assert list(S.data) == expected
        assert np.array_equal(S.matrix(), [[1, 2, 4], [2, 3, 5], [4, 5, 6]])
    assert list(S3().data) == [0] * 6 and list(S3.Zero().data) == [0] * 6
    assert list(S3.Identity().data) == [1, 0, 1, 0, 0, 1]


def test_setters():
    S = S3.Identity()
    S.setDiagonal(np.array([7.0, 8.0, 9.0]))
    assert list(S.data) == [7, 0, 8, 0, 0, 9]
    data = S.data
    data[0] = 100.0  # a new array holding a copy: the value is unchanged
    assert data[0] == 100.0 and S.data[0] == 7.0
    S.data = np.arange(6.0)
    assert list(S.data) == [0, 1, 2, 3, 4, 5]
    S.fill(2.5)
    assert list(S.data) == [2.5] * 6
    S.setIdentity()
    assert S == S3.Identity()
    S.setZero()
    assert S == S3.Zero()
    S.setRandom()
    assert all(is_uniform_draw(x) for x in S.data)
    for _ in range(20):
        R = S3.Random()
        assert np.linalg.eigvalsh(R.matrix()).min() > -1e-14


@pytest.mark.parametrize("A", DENSE)
def test_products_against_the_dense_matrix(A):
    S, A = S3(A), sym(A)
    v, w = RNG.standard_normal(3), RNG.standard_normal(3)
    assert S.vtiv(v) == pytest.approx(v @ A @ v, abs=1e-13)
    assert np.allclose(S * v, A @ v, atol=1e-14)
    for M in (S3.vxs(S, w), S3.svx(S, w), S3.vxs(v=S, S3=w)):  # svx computes [w]x S as vxs does
        assert np.allclose(M, skew(w) @ A, atol=1e-14)
    out = np.zeros(3)
    assert np.allclose(S3.rhsMult(S, v, out), A @ v, atol=1e-14) and np.allclose(out, A @ v, atol=1e-14)
    res = np.zeros((3, 3))
    inv = S.inverse(res)
    assert np.allclose(inv, np.linalg.inv(A), atol=1e-10) and np.array_equal(res, inv)
    L = S.decomposeltI()
    assert L.shape == (3, 2)
    assert np.array_equal(L, [[A[0, 0] - A[2, 2], A[0, 1]], [A[0, 1], A[1, 1] - A[2, 2]], [2 * A[0, 2], 2 * A[1, 2]]])
    R = rotation(RNG)
    assert np.allclose(S.rotate(R).matrix(), R @ A @ R.T, atol=1e-13)
    assert S.rotate(np.eye(3)).isApprox(S, 1e-14)
    assert S3(1, 2, 3, 4, 5, 6).rotate(np.eye(3)) == S3(1, 2, 3, 4, 5, 6)


@pytest.mark.parametrize("A, B", list(zip(DENSE, DENSE[1:])))
def test_operators(A, B):
    a, b = S3(A), S3(B)
    assert np.allclose((a + b).matrix(), sym(A) + sym(B)) and np.allclose((a - b).matrix(), sym(A) - sym(B))
    assert type(a - B) is S3 and np.allclose((a - B).data, lower(A) - lower(B))
    assert type(a + B) is S3 and np.allclose((a + B).data, lower(A) + lower(B))
    alias = a
    a += b
    assert alias is a and np.allclose(a.data, lower(A) + lower(B))
    a -= b
    a *= 2.0
    assert alias is a and np.allclose(a.data, 2 * lower(A))
    with pytest.raises(TypeError):
        a * 2.0
    with pytest.raises(TypeError):
        2.0 * a


def test_singular_inverse_raises_nothing():
    inv = S3.Zero().inverse(np.zeros((3, 3)))
    assert not np.isfinite(inv).any()


@pytest.mark.parametrize("a, b, prec, approx", [
    (np.zeros(6), np.zeros(6), 1e-12, True),
    (np.zeros(6), np.full(6, 1e-100), 1e-12, False),
    (np.ones(6), np.ones(6) + 1e-13, 1e-12, True),
    (np.ones(6), np.ones(6) + 1e-10, 1e-12, False),
    (np.full(6, np.nan), np.full(6, np.nan), 1e-12, False),
])
def test_is_approx(a, b, prec, approx):
    assert S3(a).isApprox(S3(b), prec) is approx and S3(b).isApprox(other=S3(a), prec=prec) is approx


@pytest.mark.parametrize("data, prec, zero", [
    (np.full(6, 1e-12), 1e-12, True), (np.full(6, 1.1e-12), 1e-12, False), (np.zeros(6), 0.0, True),
    (np.array([0, 0, 0, 0, 0, np.nan]), 1.0, False),
])
def test_is_zero(data, prec, zero):
    assert S3(data).isZero(prec) is zero


def test_equality(argument_error):
    nan = S3(np.full(6, np.nan))
    assert not (nan == nan) and nan != nan
    assert S3(np.zeros(6)) == S3(-np.zeros(6))
    assert not (S3.Identity() == 1) and S3.Identity() != 1
    with argument_error():
        S3.Identity().vxs(np.ones(3))  # static: the instance is not passed


def test_text_copies_and_pickling():
    S = S3(1, 0.5, 2, 0, 0, 10)
    assert str(S) == repr(S) == "m_data:   1 0.5   2   0   0  10\n"
    assert str(S3.Identity()) == "m_data: 1 0 1 0 0 1\n"
    wide = ["1e-05", "1.23457e+06", "0", "0", "0", "0"]  # every field as wide as the widest coefficient
    assert str(S3(0.00001, 1234567, 0, 0, 0, 0)) == "m_data: " + " ".join(t.rjust(11) for t in wide) + "\n"
    for other in (S.copy(), copy.copy(S), copy.deepcopy(S), S.cast(), S3(S), pickle.loads(pickle.dumps(S))):
        assert other == S and other is not S
        other.setZero()
        assert S.data[0] == 1.0
    special = S3(np.array([np.inf, -np.inf, np.nan, -0.0, 1e-300, 1]))
    assert np.array_equal(pickle.loads(pickle.dumps(special)).data, special.data, equal_nan=True)
    docs = [line.strip() for line in S3.__init__.__doc__.splitlines() if "Copy constructor from" in line]
    assert docs == [f"Copy constructor from {S3.__module__}.Symmetric3 -> {S3.__module__}.Symmetric3"] * 2


def test_docstrings():
    assert S3.__doc__.startswith("This class represents symmetric 3x3 matrices.\n\nSupported operations ...")
    assert "Performs the operation \x0c$ M = [v]_{\times} S_{3} \x0c$., Apply the cross product" in S3.vxs.__doc__
    assert "Performs the operation \x0c$ M = S_{3} [v]_{\x09imes} \x0c$." in S3.svx.__doc__
    assert "(Symmetric3)SE3, (object)vin, (object)vout" in S3.rhsMult.__doc__.replace("numpy.ndarray", "object")
    assert "Computes R*S*R'" in S3.rotate.__doc__
