"""PseudoInertia: the 4x4 matrix, dynamic parameters and conversions to and from Inertia, copies, text and
pickling."""
import copy
import pickle

import numpy as np
import pytest

import velkor
from spatial_reference import spd

P = velkor.PseudoInertia
RNG = np.random.default_rng(9)
VALUES = [(RNG.uniform(0.5, 2.0), RNG.standard_normal(3), spd(RNG)) for _ in range(4)]


def example():
    return P(2.0, np.array([2.0, 0, 0]), np.diag([2.5, 0.5, 0.5]))


def test_fields_are_copies_and_setters_replace_them():
    p = example()
    assert p.mass == 2.0 and list(p.h) == [2, 0, 0] and np.array_equal(p.sigma, np.diag([2.5, 0.5, 0.5]))
    h, sigma = p.h, p.sigma
    h[0], sigma[0, 0] = 5.0, 5.5  # copies of the caller's own: the object is unchanged
    assert h[0] == 5.0 and sigma[0, 0] == 5.5 and p.h[0] == 2.0 and p.sigma[0, 0] == 2.5
    p.h, p.sigma, p.mass = np.array([5.0, 0, 0]), np.eye(3), 3.0
    assert list(p.h) == [5, 0, 0] and np.array_equal(p.sigma, np.eye(3)) and p.mass == 3.0
    q = P(mass=1.0, h=np.zeros(3), sigma=np.eye(3))
    assert q.mass == 1.0 and np.array_equal(P(q).sigma, np.eye(3))


@pytest.mark.parametrize("mass, h, sigma", VALUES)
def test_matrix_form(mass, h, sigma):
    p = P(mass, h, sigma)
    M = p.toMatrix()
    expected = np.block([[sigma, h[:, None]], [h[None, :], np.array([[mass]])]])
    assert np.array_equal(M, expected)
    assert np.array_equal(np.asarray(p), M) and np.array_equal(p.__array__(dtype=None, copy=None), M)
    back = P.FromMatrix(M)
    assert back.mass == mass and np.array_equal(back.h, h) and np.array_equal(back.sigma, sigma)
    M[3, :3] = 99.0  # the bottom row is not read
    assert np.array_equal(P.FromMatrix(pseudo_inertia_matrix=M).h, h)


def test_non_symmetric_sigma():
    sigma = np.arange(1.0, 10.0).reshape(3, 3)
    p = P(1.0, np.zeros(3), sigma)
    assert np.array_equal(p.toMatrix()[:3, :3], sigma)
    params = p.toDynamicParameters()
    assert params[5] == -2 and params[7] == -3 and params[8] == -6 and params[4] == 15 - 1
    rebuilt = P.FromDynamicParameters(params)
    upper = np.triu(sigma) + np.triu(sigma, 1).T
    assert np.allclose(rebuilt.sigma, upper)


@pytest.mark.parametrize("mass, h, sigma", VALUES)
def test_dynamic_parameters_and_inertia_round_trips(mass, h, sigma):
    p = P(mass, h, sigma)
    back = P.FromDynamicParameters(dynamic_parameters=p.toDynamicParameters())
    assert back.mass == mass and np.allclose(back.h, h) and np.allclose(back.sigma, sigma, atol=1e-12)
    I = p.toInertia()
    assert type(I) is velkor.Inertia
    again = P.FromInertia(inertia=I)
    assert np.isclose(again.mass, mass) and np.allclose(again.h, h) and np.allclose(again.sigma, sigma, atol=1e-12)
    # The second moment of mass about the origin: sigma = 1/2 tr(I_O) E - I_O.
    I_O = I.matrix()[3:, 3:]
    assert np.allclose(sigma, 0.5 * np.trace(I_O) * np.eye(3) - I_O, atol=1e-12)


def test_worked_example():
    I = velkor.Inertia(2.0, np.array([1.0, 0, 0]), np.eye(3))
    p = P.FromInertia(I)
    assert list(p.h) == [2, 0, 0] and np.array_equal(p.sigma, np.diag([2.5, 0.5, 0.5]))
    assert list(p.toDynamicParameters()) == [2, 2, 0, 0, 1, 0, 3, 0, 0, 3]
    assert p.toInertia() == I
    q = P.FromDynamicParameters(np.array([2.0, 2, 0, 0, 1, 0, 3, 0, 0, 3]))
    assert q.mass == 2.0 and list(q.h) == [2, 0, 0] and np.array_equal(q.sigma, np.diag([2.5, 0.5, 0.5]))
    lower_changed = example()
    sigma = lower_changed.sigma
    sigma[1, 0] = 7.0
    lower_changed.sigma = sigma
    assert velkor.Inertia.FromPseudoInertia(lower_changed) == velkor.Inertia.FromPseudoInertia(example())


@pytest.mark.parametrize("n", [9, 11])
def test_dynamic_parameters_of_another_size(n, raises_exactly):
    with raises_exactly(ValueError, f"Wrong size: params({n}, 1) but should have the following shape (10, 1)"):
        P.FromDynamicParameters(np.zeros(n))


def test_zero_mass_raises_nothing():
    I = P(0.0, np.ones(3), np.eye(3)).toInertia()
    assert not np.isfinite(I.lever).any()


def test_construction_needs_arguments(argument_error):
    with argument_error():
        P()
    with argument_error():
        P(1.0, np.zeros(4), np.eye(3))


def test_text_copies_and_pickling():
    p = example()
    assert str(p) == repr(p) == ("  m = 2\n  h = 2 0 0\n  sigma = \n2.5   0   0\n  0 0.5   0\n  0   0 0.5")
    for other in (p.copy(), copy.copy(p), copy.deepcopy(p), p.cast(), P(p), P(clone=p), pickle.loads(pickle.dumps(p))):
        assert type(other) is P and other is not p
        assert other.mass == p.mass and np.array_equal(other.h, p.h) and np.array_equal(other.sigma, p.sigma)
    mass, h, sigma = p.__getinitargs__()
    assert mass == 2.0 and h.shape == (3,) and sigma.shape == (3, 3)
    docs = [line.strip() for line in P.__init__.__doc__.splitlines() if "Copy constructor from" in line]
    assert docs == [f"Copy constructor from {P.__module__}.PseudoInertia -> {P.__module__}.PseudoInertia"] * 2
    assert P.__doc__.startswith("This class represents a pseudo inertia matrix and it is defined by its mass, "
                                "vector part, and 3x3 matrix part.\n\nSupported operations ...")
