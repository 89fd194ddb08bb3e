"""Motion: cross products, action matrices, placements and the classic acceleration, against dense
references. The behaviour Motion shares with Force is in test_force.py."""
import numpy as np
import pytest

import velkor
from spatial_reference import force_cross, motion_action, motion_cross, rotation, skew

M6 = velkor.Motion
needs_se3 = pytest.mark.skipif(not hasattr(velkor, "SE3"), reason="the SE3 class is not registered")
RNG = np.random.default_rng(11)
CASES = [(RNG.standard_normal(6), RNG.standard_normal(6)) for _ in range(5)]


@pytest.mark.parametrize("a, b", CASES)
def test_cross_products_and_their_matrices(a, b):
    m, n, f = M6(a), M6(b), velkor.Force(b)
    for result in (m.cross(n), m ^ n, m.cross(m=n)):
        assert type(result) is M6 and np.allclose(result.vector, motion_cross(a) @ b, atol=1e-14)
    for result in (m.cross(f), m ^ f, m.cross(f=f)):
        assert type(result) is velkor.Force and np.allclose(result.vector, force_cross(a) @ b, atol=1e-14)
    assert np.array_equal(m.action, motion_cross(a)) and np.array_equal(m.dualAction, force_cross(a))
    assert np.allclose(m.action @ b, m.cross(n).vector, atol=1e-14)
    assert np.array_equal((m ^ m).angular, np.zeros(3))
    H = m.homogeneous
    assert np.array_equal(H[:3, :3], skew(a[3:])) and np.array_equal(H[:3, 3], a[:3])
    assert np.array_equal(H[3], np.zeros(4))
    assert m.dot(f) == pytest.approx(a @ b, abs=1e-14) and m.dot(f=f) == f.dot(m)


@needs_se3
@pytest.mark.parametrize("a, b", CASES)
def test_action_of_a_placement(a, b):
    R, p = rotation(np.random.default_rng(int(abs(a[0]) * 1e6))), b[:3]
    M = velkor.SE3(R, p)
    m = M6(a)
    assert np.allclose(m.se3Action(M).vector, motion_action(R, p) @ a, atol=1e-13)
    assert np.allclose(m.se3ActionInverse(M).vector, np.linalg.solve(motion_action(R, p), a), atol=1e-12)
    assert m.se3Action(M).se3ActionInverse(M=M).isApprox(m, 1e-12)


def classic_acceleration_reference(v, a, R=np.eye(3), p=np.zeros(3)):
    w = v[3:]
    vB = v[:3] + np.cross(w, p)
    return R.T @ (a[:3] + np.cross(a[3:], p) + np.cross(w, vB))


@pytest.mark.parametrize("v, a", CASES)
def test_classic_acceleration(v, a):
    result = velkor.classicAcceleration(M6(v), M6(a))
    assert result.shape == (3,) and np.allclose(result, a[:3] + np.cross(v[3:], v[:3]), atol=1e-14)
    assert np.allclose(result, classic_acceleration_reference(v, a), atol=1e-14)
    kw = velkor.classicAcceleration(spatial_velocity=M6(v), spatial_acceleration=M6(a))
    assert np.array_equal(kw, result)


@needs_se3
@pytest.mark.parametrize("v, a", CASES)
def test_classic_acceleration_of_a_placed_frame(v, a):
    R, p = rotation(np.random.default_rng(int(abs(v[1]) * 1e6))), a[3:] * 2
    placed = velkor.classicAcceleration(M6(v), M6(a), velkor.SE3(R, p))
    assert np.allclose(placed, classic_acceleration_reference(v, a, R, p), atol=1e-13)
    identity = velkor.classicAcceleration(M6(v), M6(a), placement=velkor.SE3(np.eye(3), np.zeros(3)))
    assert np.allclose(identity, velkor.classicAcceleration(M6(v), M6(a)), atol=1e-15)


def test_classic_acceleration_takes_motions(argument_error):
    with argument_error():
        velkor.classicAcceleration(velkor.Force.Zero(), M6.Zero())


def test_cross_with_anything_else_is_not_implemented():
    assert M6.Zero().__xor__(3) is NotImplemented
    with pytest.raises(TypeError):
        M6.Zero() ^ velkor.Symmetric3.Zero()


def test_text():
    assert str(M6(np.array([1.0, -2.5, 10]), np.zeros(3))) == "  v =    1 -2.5   10\n  w = 0 0 0\n"
    assert repr(M6.Zero()) == "  v = 0 0 0\n  w = 0 0 0\n"


def test_random_follows_the_c_generator():
    import ctypes

    libc = ctypes.CDLL(None)
    libc.srand(5)
    first = M6.Random()
    second = M6.Zero()
    libc.srand(5)
    second.setRandom()
    assert first == second


def test_docstrings():
    assert M6.__doc__.startswith("Motion vectors, in se3 == M^6.\n\nSupported operations ...")
    assert "Action of *this onto another Motion m. Returns \u00a8*this x m." in M6.cross.__doc__
    assert "Dual action of *this onto a Force f. Returns *this x* f." in M6.cross.__doc__
    assert "Init from a vector 6 [linear velocity, angular velocity]" in M6.__init__.__doc__
    assert M6.action.__doc__.startswith("Returns the action matrix of *this (acting on Motion).")
    doc = velkor.classicAcceleration.__doc__
    assert "Computes the classic acceleration from a given spatial velocity and spatial acceleration." in doc
    assert ("Computes the classic acceleration of a frame B, given the spatial velocity and spatial acceleration "
            "of a frame A,\n    and the relative placement A^M_B.") in doc  # Boost.Python indents continuation lines
