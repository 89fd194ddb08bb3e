"""LanczosDecomposition: the relation A·Qs = Qs·Ts, breakdown, checks, references and equality."""
import gc
import math

import numpy as np
import pytest

import velkor
from velkor import LanczosDecomposition, TridiagonalSymmetricMatrix

RNG = np.random.default_rng(17)


def random_symmetric(n):
    A = RNG.normal(size=(n, n))
    return A + A.T


def test_docstrings():
    assert LanczosDecomposition.__doc__.startswith("Lanczos decomposition.")
    doc = LanczosDecomposition.computeDecompositionResidual.__doc__
    assert "namely, the quantity \f$ A Q_s - Q_s T_s \f$" in doc
    assert "Returns the rank of the decomposition." in LanczosDecomposition.rank.__doc__


@pytest.mark.parametrize("n, m", [(2, 2), (10, 4), (30, 30), (100, 20), (200, 40), (200, 200)])
def test_lanczos_relation_on_random_symmetric_matrices(n, m):
    A = random_symmetric(n)
    lanczos = LanczosDecomposition(A, m)
    Qs, Ts = lanczos.Qs(), lanczos.Ts()
    assert lanczos.rank() == m and Qs.shape == (n, m) and Ts.rows() == m
    assert np.allclose(Qs.T @ Qs, np.eye(m), atol=1e-10)
    residual = lanczos.computeDecompositionResidual(A)
    assert np.abs(residual).max() < 1e-10 * max(1.0, np.abs(A).max())
    # Independently: A·Qs − Qs·T is zero except for the remainder s·q(m) in the last column.
    R = A @ Qs - Qs @ Ts.matrix()
    assert np.abs(R[:, :-1]).max() < 1e-10 * max(1.0, np.abs(A).max())


def test_diagonal_example():
    A = np.diag([1.0, 2.0, 3.0])
    lanczos = LanczosDecomposition(A, 3)
    Ts = lanczos.Ts()
    assert np.allclose(Ts.diagonal(), [2.0, 2.0, 2.0])
    assert np.allclose(Ts.subDiagonal(), [math.sqrt(2 / 3), math.sqrt(1 / 3)])
    assert lanczos.rank() == 3
    assert np.allclose(np.linalg.eigvalsh(Ts.matrix()), [1.0, 2.0, 3.0])


def test_breakdown_at_the_first_step():
    lanczos = LanczosDecomposition(np.eye(4), 3)
    assert np.allclose(lanczos.Qs()[:, 0], 0.5)
    assert lanczos.Ts().diagonal()[0] == pytest.approx(1.0) and lanczos.Ts().subDiagonal()[0] == pytest.approx(0.0)
    assert lanczos.rank() == 1
    # Unreached columns and coefficients are zero, so equal inputs give equal decompositions.
    assert np.array_equal(lanczos.Qs()[:, 1:], np.zeros((4, 2)))
    assert lanczos == LanczosDecomposition(np.eye(4), 3)


def test_breakdown_on_an_invariant_subspace():
    # Two distinct eigenvalues: the Krylov space of the all-ones vector has dimension 2.
    A = np.diag([1.0, 1.0, 3.0, 3.0, 3.0])
    lanczos = LanczosDecomposition(A, 4)
    assert lanczos.rank() == 1  # the breakdown happens at step 1
    assert lanczos.Ts().subDiagonal()[0] > 0.5
    assert lanczos.Ts().subDiagonal()[1] <= 100 * np.finfo(float).eps
    assert np.array_equal(lanczos.Ts().diagonal()[2:], [0.0, 0.0])


def test_decomposition_size_one():
    A = random_symmetric(5)
    lanczos = LanczosDecomposition(A, 1)
    q = np.full(5, 1 / math.sqrt(5))
    assert lanczos.rank() == 1 and lanczos.Qs().shape == (5,)
    assert lanczos.Ts().diagonal()[0] == pytest.approx(q @ A @ q)


@pytest.mark.parametrize(
    "shape, size, message",
    [
        ((3, 3), 0, "The size of the decomposition should be greater than one."),
        ((3, 3), -1, "The size of the decomposition should be greater than one."),
        ((3, 3), -(2**40), "The size of the decomposition should be greater than one."),
        ((3, 3), 4, "The size of the decomposition should not be larger than the number of rows."),
        ((2, 3), 1, "The input matrix is not square."),
    ],
)
def test_construction_checks(shape, size, message, raises_exactly):
    with raises_exactly(ValueError, message):
        LanczosDecomposition(np.ones(shape), size)


def test_compute_checks_leave_the_decomposition_unchanged(raises_exactly):
    A = random_symmetric(4)
    lanczos = LanczosDecomposition(A, 3)
    before = LanczosDecomposition(A, 3)
    with raises_exactly(ValueError, "The input matrix is of correct size."):
        lanczos.compute(np.eye(5))
    with raises_exactly(ValueError, "The input matrix is not square."):
        lanczos.compute(np.ones((4, 3)))
    assert lanczos == before


def test_compute_replaces_the_decomposition():
    A, B = random_symmetric(6), random_symmetric(6)
    lanczos = LanczosDecomposition(A, 4)
    assert lanczos.compute(B) is None
    assert lanczos == LanczosDecomposition(B, 4)


def test_residual_of_a_mis_sized_matrix_is_refused(raises_exactly):
    lanczos = LanczosDecomposition(random_symmetric(4), 2)
    with raises_exactly(ValueError, "wrong argument size: expected 4, got 5\nhint: A.rows() is different from Qs().rows()\n"):
        lanczos.computeDecompositionResidual(np.eye(5))
    with raises_exactly(ValueError, "wrong argument size: expected 4, got 3\nhint: A.cols() is different from Qs().rows()\n"):
        lanczos.computeDecompositionResidual(np.ones((4, 3)))


def test_ts_is_a_reference_that_keeps_the_decomposition_alive():
    A = random_symmetric(5)
    lanczos = LanczosDecomposition(A, 3)
    Ts = lanczos.Ts()
    assert isinstance(Ts, TridiagonalSymmetricMatrix)
    Ts.setZero()
    assert lanczos.Ts().isZero()
    assert lanczos != LanczosDecomposition(A, 3)
    diagonal = lanczos.Ts().diagonal()
    del lanczos, Ts
    gc.collect()
    diagonal[0] = 1.0
    assert diagonal.tolist() == [1.0, 0.0, 0.0]


@pytest.mark.parametrize("shared", [True, False])
def test_qs_view_or_copy(shared):
    velkor.sharedMemory(shared)
    A = random_symmetric(5)
    lanczos = LanczosDecomposition(A, 3)
    Qs = lanczos.Qs()
    Qs[0, 0] = 42.0
    assert (lanczos.Qs()[0, 0] == 42.0) == shared
    del lanczos
    gc.collect()
    assert Qs[0, 0] == 42.0 and Qs.shape == (5, 3)


def test_equality():
    A = random_symmetric(6)
    a = LanczosDecomposition(A, 4)
    assert a == a and a == LanczosDecomposition(A, 4) and not (a != LanczosDecomposition(A, 4))
    a.Qs()[0, 0] = float("nan")
    assert a == a and a != LanczosDecomposition(A, 4)
    assert (a == "text") is False


def test_equality_across_shapes_is_refused(raises_exactly):
    A = random_symmetric(6)
    with raises_exactly(ValueError, "wrong argument size: expected 4, got 3\nhint: other.Qs().cols() is different from Qs().cols()\n"):
        LanczosDecomposition(A, 4) == LanczosDecomposition(A, 3)
    with raises_exactly(ValueError, "wrong argument size: expected 6, got 5\nhint: other.Qs().rows() is different from Qs().rows()\n"):
        LanczosDecomposition(A, 4) == LanczosDecomposition(A[:5, :5], 4)
