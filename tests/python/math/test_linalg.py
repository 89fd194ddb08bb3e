"""Submodule linalg: power iteration, its eigenvalue and matrix inverses."""
import math
import sys

import numpy as np
import pytest

from velkor import linalg

RNG = np.random.default_rng(3)


def symmetric_with_spectrum(eigenvalues, seed):
    Q, _ = np.linalg.qr(np.random.default_rng(seed).normal(size=(len(eigenvalues),) * 2))
    return Q @ np.diag(eigenvalues) @ Q.T


def power_iteration(A, max_it, rel_tol):
    """The iteration written out here: the reference of computeLargestEigenvector."""
    n = A.shape[0]
    x = np.full(n, 1 / math.sqrt(n))
    b = np.linalg.norm(x)
    it = 0
    while True:
        x = A @ (x / b)
        e = np.linalg.norm(x)
        if abs(b - e) <= rel_tol * max(abs(e), abs(b)):
            return x
        it += 1
        if it >= max_it:
            return x
        b = e


def test_submodule_and_docstrings():
    import velkor_pywrap_default

    assert velkor_pywrap_default.linalg is linalg and sys.modules["velkor_pywrap_default.linalg"] is linalg
    assert "Compute the lagest eigenvector of a given matrix according to a given eigenvector estimate." in (
        linalg.computeLargestEigenvector.__doc__
    )
    assert "Compute the lagest eigenvalue of a given matrix." in linalg.retrieveLargestEigenvalue.__doc__
    assert "Computes the inverse of a matrix." in linalg.inv.__doc__
    assert "max_it=10" in linalg.computeLargestEigenvector.__doc__


@pytest.mark.parametrize(
    "eigenvalues",
    [[5.0, 1.0, 0.5], [-7.0, 2.0, 3.0, 1.0], [1.0, 2.0, 3.0, 4.0, 10.0, -2.0], list(np.linspace(-1, 20, 30))],
)
def test_dominant_eigenvalue_of_known_spectra(eigenvalues):
    A = symmetric_with_spectrum(eigenvalues, seed=len(eigenvalues))
    v = linalg.computeLargestEigenvector(A, 1000, 1e-12)
    assert linalg.retrieveLargestEigenvalue(v) == pytest.approx(max(abs(e) for e in eigenvalues), rel=1e-6)


@pytest.mark.parametrize("max_it, rel_tol", [(10, 1e-8), (1, 1e-8), (3, 0.5), (50, 1e-14)])
def test_follows_the_iteration(max_it, rel_tol):
    A = RNG.normal(size=(6, 6))
    assert np.allclose(linalg.computeLargestEigenvector(A, max_it, rel_tol), power_iteration(A, max_it, rel_tol),
                       atol=1e-12)


def test_defaults_and_keywords():
    A = RNG.normal(size=(5, 5))
    expected = power_iteration(A, 10, 1e-8)
    assert np.allclose(linalg.computeLargestEigenvector(A), expected, atol=1e-12)
    assert np.allclose(linalg.computeLargestEigenvector(mat=A, rel_tol=1e-8, max_it=10), expected, atol=1e-12)


def test_one_iteration_applies_the_matrix_to_the_start_vector():
    A = RNG.normal(size=(4, 4))
    assert np.allclose(linalg.computeLargestEigenvector(A, 1), A @ np.full(4, 0.5))


def test_empty_and_zero_matrices():
    assert linalg.computeLargestEigenvector(np.zeros((0, 0))).shape == (0,)
    assert np.isnan(linalg.computeLargestEigenvector(np.zeros((3, 3)))).all()
    assert np.array_equal(linalg.computeLargestEigenvector(np.zeros((3, 3)), max_it=1), np.zeros(3))


@pytest.mark.parametrize(
    "kwargs, message",
    [
        ({"max_it": 0}, "The following check on the input argument has failed: max_it >= 1"),
        ({"rel_tol": 0.0}, "The following check on the input argument has failed: "
                            "(check_expression_if_real<Scalar, true>(rel_tol > 0))"),
        ({"rel_tol": float("nan")}, "The following check on the input argument has failed: "
                                     "(check_expression_if_real<Scalar, true>(rel_tol > 0))"),
    ],
)
def test_argument_checks(kwargs, message, raises_exactly):
    with raises_exactly(ValueError, message):
        linalg.computeLargestEigenvector(np.eye(3), **kwargs)


@pytest.mark.parametrize("shape", [(2, 3), (3, 2), (1, 4)])
def test_non_square_matrices_are_refused(shape, raises_exactly):
    message = "wrong argument size: expected %d, got %d\nhint: the matrix is not square: " \
              "mat.cols() is different from mat.rows()\n" % (shape[0], shape[1])
    with raises_exactly(ValueError, message):
        linalg.computeLargestEigenvector(np.ones(shape))
    with raises_exactly(ValueError, message):
        linalg.inv(np.ones(shape))
    with raises_exactly(ValueError, message):
        linalg.inv(np.ones(shape, dtype=np.longdouble))


def test_largest_eigenvalue_is_the_norm():
    assert linalg.retrieveLargestEigenvalue(np.array([3.0, 4.0])) == 5.0
    M = RNG.normal(size=(3, 4))
    assert linalg.retrieveLargestEigenvalue(M) == pytest.approx(np.linalg.norm(M, "fro"))
    assert linalg.retrieveLargestEigenvalue(np.zeros(0)) == 0.0


@pytest.mark.parametrize("dtype", [np.float64, np.longdouble, np.int64])
def test_inverse(dtype):
    assert np.array_equal(linalg.inv(np.eye(4, dtype=dtype)), np.eye(4))
    A = (RNG.normal(size=(5, 5)) * 10).astype(dtype) + 50 * np.eye(5, dtype=dtype)
    assert np.allclose(linalg.inv(A) @ A, np.eye(5), atol=1e-12)


def test_inverse_takes_the_extended_precision_overload():
    # Registered last, it is tried first; every array it accepts comes back in extended precision.
    assert linalg.inv(np.eye(2)).dtype == np.longdouble
    assert linalg.inv(np.eye(2, dtype=np.float32)).dtype == np.longdouble


def test_singular_inverse_raises_nothing():
    result = linalg.inv(np.ones((3, 3)))
    assert result.shape == (3, 3)


def test_unconvertible_arguments(argument_error):
    with argument_error():
        linalg.inv("matrix")
    with argument_error():
        linalg.computeLargestEigenvector(np.eye(2), 1.5)
