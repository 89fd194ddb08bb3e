"""TridiagonalSymmetricMatrix: setters, tests, products and views."""
import gc

import numpy as np
import pytest

import velkor
from velkor import TridiagonalSymmetricMatrix

RNG = np.random.default_rng(5)


def filled(d, s):
    T = TridiagonalSymmetricMatrix(len(d))
    T.diagonal()[:] = d
    T.subDiagonal()[:] = s
    return T


def dense(d, s):
    return np.diag(d) + np.diag(s, 1) + np.diag(s, -1)


def test_docstrings():
    assert TridiagonalSymmetricMatrix.__doc__.startswith("Tridiagonal symmetric matrix.")
    assert "Default constructor from a given size." in TridiagonalSymmetricMatrix.__init__.__doc__
    assert "approximately equal to the a diagonal matrix" in TridiagonalSymmetricMatrix.isDiagonal.__doc__


@pytest.mark.parametrize("n", [1, 2, 5])
def test_new_matrix_is_zero_and_sized(n):
    T = TridiagonalSymmetricMatrix(n)
    assert T.rows() == T.cols() == n
    assert T.diagonal().shape == (n,) and T.subDiagonal().shape == (n - 1,)
    assert T.isZero() and np.array_equal(T.matrix(), np.zeros((n, n)))


@pytest.mark.parametrize("size", [0, -1, -100])
def test_sizes_below_one_are_refused(size, raises_exactly):
    with raises_exactly(ValueError, "The following check on the input argument has failed: size >= 1"):
        TridiagonalSymmetricMatrix(size)


def test_identity_zero_and_diagonal_tests():
    T = TridiagonalSymmetricMatrix(3)
    T.setIdentity()
    assert np.array_equal(T.matrix(), np.eye(3))
    assert T.isIdentity() and T.isDiagonal() and not T.isZero()
    T.setZero()
    assert T.isZero() and T.isDiagonal() and not T.isIdentity()


@pytest.mark.parametrize(
    "d, s, identity, zero, diagonal",
    [
        ([1 + 1e-13, 1.0], [0.0], True, False, True),
        ([1 + 1e-11, 1.0], [0.0], False, False, True),
        ([1e-12, 0.0], [0.0], False, True, True),
        ([0.0, 0.0], [1e-12], False, True, True),
        ([0.0, 0.0], [2e-12], False, False, False),
        ([1.0, 1.0], [float("nan")], False, False, False),
        ([float("nan"), 1.0], [0.0], False, False, True),
        ([1.0], [], True, False, True),
    ],
)
def test_approximate_tests(d, s, identity, zero, diagonal):
    T = filled(d, s)
    assert (T.isIdentity(), T.isZero(), T.isDiagonal()) == (identity, zero, diagonal)
    assert T.isIdentity(prec=1e-12) == identity


def test_custom_precision():
    T = filled([1.1, 1.0], [0.05])
    assert not T.isIdentity() and T.isIdentity(0.2) and T.isDiagonal(0.05) and not T.isZero(0.5)


def test_set_diagonal():
    T = filled([0.0, 0.0, 0.0], [4.0, 5.0])
    T.setDiagonal(np.array([1.0, 2.0, 3.0]))
    assert np.array_equal(T.matrix(), np.diag([1.0, 2.0, 3.0]))


def test_set_diagonal_of_the_wrong_size_changes_nothing(raises_exactly):
    T = filled([7.0, 8.0, 9.0], [4.0, 5.0])
    message = "wrong argument size: expected 3, got 2\nhint: diagonal_coefficients.size() is different from cols()\n"
    with raises_exactly(ValueError, message):
        T.setDiagonal(np.array([1.0, 2.0]))
    assert np.array_equal(T.matrix(), dense([7.0, 8.0, 9.0], [4.0, 5.0]))


def test_set_random_lies_in_the_unit_interval():
    for n in (1, 4, 50):
        T = TridiagonalSymmetricMatrix(n)
        T.setRandom()
        values = np.concatenate([T.diagonal(), T.subDiagonal()])
        assert np.all(values >= -1.0) and np.all(values <= 1.0)
        assert n == 1 or np.unique(values).size > 1


def test_views_write_through_and_keep_the_matrix_alive():
    T = TridiagonalSymmetricMatrix(3)
    d = T.diagonal()
    d[0] = 5.0
    assert T.matrix()[0, 0] == 5.0
    s = T.subDiagonal()
    del T
    gc.collect()
    s[1] = 2.0
    assert d.tolist() == [5.0, 0.0, 0.0] and s.tolist() == [0.0, 2.0]


def test_views_are_copies_when_shared_memory_is_off():
    velkor.sharedMemory(False)
    T = TridiagonalSymmetricMatrix(3)
    T.diagonal()[0] = 5.0
    assert T.matrix()[0, 0] == 0.0


def test_size_one():
    T = filled([4.0], [])
    assert T.subDiagonal().shape == (0,) and np.array_equal(T.matrix(), [[4.0]])
    assert np.array_equal(T * np.array([[2.0, 3.0]]), [8.0, 12.0])  # a 1×2 result comes back 1-D


def test_equality():
    d, s = [1.0, 2.0, 3.0], [0.5, -0.5]
    a, b = filled(d, s), filled(d, s)
    assert a == b and not (a != b)
    b.subDiagonal()[1] = 0.0
    assert a != b and not (a == b)
    nan = filled([float("nan"), 1.0], [0.0])
    assert nan == nan and not (nan != nan)
    assert nan != filled([float("nan"), 1.0], [0.0])
    assert (a == "text") is False


def test_equality_of_different_sizes_is_refused(raises_exactly):
    message = "wrong argument size: expected 3, got 2\nhint: other.rows() is different from rows()\n"
    with raises_exactly(ValueError, message):
        filled([1.0, 2.0, 3.0], [0.0, 0.0]) == filled([1.0, 2.0], [0.0])


@pytest.mark.parametrize("n, cols", [(1, 1), (2, 3), (5, 1), (6, 4)])
def test_products_equal_the_dense_products(n, cols):
    d, s = RNG.normal(size=n), RNG.normal(size=n - 1)
    T = filled(d, s)
    M = RNG.normal(size=(n, cols))
    # Results with one dimension of 1 come back 1-D, so they are compared flattened.
    assert np.allclose(np.ravel(T * M), np.ravel(dense(d, s) @ M), atol=1e-14)
    L = RNG.normal(size=(cols, n))
    assert np.allclose(np.ravel(T.__rmul__(L)), np.ravel(L @ dense(d, s)), atol=1e-14)
    assert np.allclose(np.ravel(L * T), np.ravel(L @ dense(d, s)), atol=1e-14)


def test_products_of_mismatched_sizes_are_refused(raises_exactly):
    T = filled([1.0, 2.0, 3.0], [0.5, 0.5])
    with raises_exactly(ValueError, "wrong argument size: expected 3, got 2\nhint: mat.rows() is different from cols()\n"):
        T * np.ones((2, 3))
    with raises_exactly(ValueError, "wrong argument size: expected 3, got 4\nhint: mat.cols() is different from rows()\n"):
        np.ones((3, 4)) * T


def test_products_with_other_types():
    T = TridiagonalSymmetricMatrix(2)
    with pytest.raises(TypeError):
        T * "text"
    with pytest.raises(TypeError):
        2.0 * T
