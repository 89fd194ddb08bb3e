"""LogCholeskyParameters: conversions to dynamic parameters, pseudo-inertia and inertia, the Jacobian against
finite differences, sizes, copies, pickling and text."""
import copy
import math
import pickle

import numpy as np
import pytest

import velkor
from velkor import LogCholeskyParameters as LC

SAMPLE = np.array([0.3, -0.2, 0.1, 0.4, 0.5, -0.6, 0.7, 0.2, -0.3, 0.9])


def dynamic_parameters(theta):
    """pi of theta from the pseudo-inertia e^(2 alpha) U U^T, computed here independently."""
    a, d1, d2, d3, s12, s23, s13, t1, t2, t3 = theta
    U = np.array([[math.exp(d1), s12, s13, t1], [0, math.exp(d2), s23, t2], [0, 0, math.exp(d3), t3], [0, 0, 0, 1]])
    P = math.exp(2 * a) * U @ U.T
    sigma, h, m = P[:3, :3], P[:3, 3], P[3, 3]
    I = np.trace(sigma) * np.eye(3) - sigma
    return np.array([m, *h, I[0, 0], I[0, 1], I[1, 1], I[0, 2], I[1, 2], I[2, 2]])


@pytest.mark.parametrize("theta", [np.zeros(10), SAMPLE, np.array([0.5 * math.log(2)] + [0.0] * 9), -SAMPLE])
def test_conversions(theta):
    lc = LC(theta)
    pi = lc.toDynamicParameters()
    assert pi.shape == (10,) and np.allclose(pi, dynamic_parameters(theta), atol=1e-14)
    inertia = lc.toInertia()
    assert type(inertia) is velkor.Inertia
    assert np.allclose(inertia.toDynamicParameters(), pi, atol=1e-13)
    pseudo = lc.toPseudoInertia()
    assert type(pseudo) is velkor.PseudoInertia
    assert np.isclose(pseudo.mass, pi[0]) and np.allclose(pseudo.h, pi[1:4])
    assert np.allclose(pseudo.toDynamicParameters(), pi, atol=1e-13)
    assert velkor.Inertia.FromLogCholeskyParameters(lc).isApprox(inertia)


def test_zero_parameters():
    lc = LC(np.zeros(10))
    assert np.array_equal(lc.toDynamicParameters(), [1, 0, 0, 0, 2, 0, 2, 0, 0, 2])
    I = lc.toInertia()
    assert I.mass == 1 and np.array_equal(I.lever, np.zeros(3)) and np.allclose(I.inertia, 2 * np.eye(3))
    P = lc.toPseudoInertia()
    assert P.mass == 1 and np.array_equal(P.h, np.zeros(3)) and np.allclose(P.sigma, np.eye(3))
    J = lc.calculateJacobian()
    assert J.shape == (10, 10)
    expected = np.zeros((10, 10))
    expected[:, 0] = [2, 0, 0, 0, 4, 0, 4, 0, 0, 4]
    expected[[6, 9], 1] = 2
    expected[[4, 9], 2] = 2
    expected[[4, 6], 3] = 2
    expected[5, 4] = expected[8, 5] = expected[7, 6] = -1
    expected[1, 7] = expected[2, 8] = expected[3, 9] = 1
    assert np.array_equal(J, expected)
    doubled = LC(np.array([0.5 * math.log(2)] + [0.0] * 9))
    assert np.allclose(doubled.toDynamicParameters(), 2 * lc.toDynamicParameters())


@pytest.mark.parametrize("theta", [np.zeros(10), SAMPLE, -SAMPLE])
def test_jacobian_against_finite_differences(theta):
    h = 1e-6
    numeric = np.stack([(LC(theta + h * e).toDynamicParameters() - LC(theta - h * e).toDynamicParameters()) / (2 * h)
                        for e in np.eye(10)], axis=1)
    assert np.allclose(LC(theta).calculateJacobian(), numeric, atol=1e-8)


def test_s23_and_s13_are_distinct():
    a, b = np.zeros(10), np.zeros(10)
    a[5], b[6] = 0.5, 0.5
    assert not np.allclose(LC(a).toDynamicParameters(), LC(b).toDynamicParameters())


@pytest.mark.parametrize("n", [0, 7, 9, 11])
def test_wrong_sizes(raises_exactly, n):
    with raises_exactly(ValueError, f"Wrong size: params({n}, 1) but should have the following shape (10, 1)"):
        LC(np.zeros(n))


def test_parameters_property(argument_error):
    lc = LC(SAMPLE)
    p = lc.parameters
    p[0] = 100.0  # a copy: writing into it leaves the object as it was
    assert p[0] == 100.0 and np.array_equal(lc.parameters, SAMPLE)
    lc.parameters = np.arange(10.0)
    assert np.array_equal(lc.parameters, np.arange(10.0))
    for bad in (np.zeros(9), np.zeros(11), "ten"):
        with argument_error():
            lc.parameters = bad
    assert np.array_equal(lc.parameters, np.arange(10.0))
    with argument_error():
        LC()


def test_array_copies_pickling_and_text():
    lc = LC(SAMPLE)
    a = lc.__array__(dtype=np.float32, copy=False)
    assert a.dtype == np.float64 and np.array_equal(a, SAMPLE)
    assert np.array_equal(np.asarray(lc), SAMPLE)
    args = lc.__getinitargs__()
    assert len(args) == 1 and np.array_equal(args[0], SAMPLE)
    lc.label = "link"
    back = pickle.loads(pickle.dumps(lc))
    assert type(back) is LC and np.array_equal(back.parameters, SAMPLE) and back.label == "link"
    for other in (copy.deepcopy(lc), lc.copy(), copy.copy(lc), lc.cast(), LC(lc), LC(clone=lc)):
        assert type(other) is LC and np.array_equal(other.parameters, SAMPLE)
        other.parameters = np.zeros(10)
        assert np.array_equal(lc.parameters, SAMPLE)
    text = "  alpha: 0\n  d1: 0\n  d2: 0\n  d3: 0\n  s12: 0\n  s23: 0\n  s13: 0\n  t1: 0\n  t2: 0\n  t3: 0"
    assert str(LC(np.zeros(10))) == text and repr(LC(np.zeros(10))) == text
    assert str(LC(np.full(10, 1.0 / 3))).startswith("  alpha: 0.333333\n")


def test_docstrings():
    assert LC.__doc__.startswith("This class represents log Cholesky parameters.\n\nSupported operations ...")
    assert "Initialize from log cholesky parameters." in LC.__init__.__doc__
    assert LC.__init__.__doc__.count("Copy constructor from velkor_pywrap_default.LogCholeskyParameters -> "
                                     "velkor_pywrap_default.LogCholeskyParameters") == 2
    assert "Calculates the Jacobian of the log Cholesky parameters." in LC.calculateJacobian.__doc__
