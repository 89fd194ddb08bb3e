"""Exponential and logarithm maps of SO(3) and SE(3): round trips over a table of angles, every Jacobian
against central finite differences, the identities Jlog . Jexp = I, special values and the theta output."""
import math

import numpy as np
import pytest

import velkor
from velkor import SE3

EPS = 2.220446049250313e-16
TAU4 = 2.0 ** -13
PI = math.pi
AXIS = np.array([0.48, -0.6, 0.64])  # unit axis

# Rotation angles: zero, tiny, both sides of the series thresholds, moderate, close to pi and pi itself.
ANGLES = [0.0, 1e-12, 1e-8, 1e-6, TAU4 * (1 - 1e-9), TAU4, TAU4 * (1 + 1e-9), 0.011, 1e-3, 0.3, 1.0, 2.5,
          PI - 1e-3, PI - 1e-6, PI - 1e-9, PI]
SMOOTH_ANGLES = [a for a in ANGLES if a < PI - 1e-5]  # where log is differentiable with good conditioning
LINEAR = np.array([0.3, -1.2, 0.7])


def rot(angle, axis=AXIS):
    return velkor.exp3(angle * np.asarray(axis))


def skew(u):
    return np.array([[0.0, -u[2], u[1]], [u[2], 0.0, -u[0]], [-u[1], u[0], 0.0]])


def central_difference(f, x, h=1e-6):
    """Columns: (f(x + h e_k) - f(x - h e_k)) / 2h."""
    x = np.asarray(x, dtype=float)
    columns = []
    for k in range(x.size):
        e = np.zeros_like(x)
        e[k] = h
        columns.append((np.asarray(f(x + e)) - np.asarray(f(x - e))) / (2 * h))
    return np.stack(columns, axis=-1)


def log6_vector(M):
    return velkor.log6(M).vector


# --- round trips --------------------------------------------------------------------------------------------

@pytest.mark.parametrize("angle", ANGLES)
def test_so3_round_trips(angle):
    w = angle * AXIS
    R = velkor.exp3(w)
    assert np.allclose(R @ R.T, np.eye(3), atol=1e-15)
    back = velkor.log3(R)
    if angle < PI - 1e-6:
        assert np.allclose(back, w, atol=1e-9 if angle > PI - 1e-2 else 1e-15)
    else:  # at pi the axis sign is free: compare the rotations
        assert np.isclose(np.linalg.norm(back), angle) and np.allclose(velkor.exp3(back), R, atol=1e-9)
    assert np.allclose(velkor.exp3(velkor.log3(R)), R, atol=1e-12)
    q = velkor.exp3_quat(w)
    assert np.isclose(np.linalg.norm(q), 1.0, atol=1e-15)
    assert np.allclose(velkor.Quaternion(q[3], *q[:3]).matrix(), R, atol=1e-14)
    assert np.allclose(velkor.exp3(velkor.log3(quat=q)), R, atol=1e-12)


@pytest.mark.parametrize("angle", ANGLES)
def test_se3_round_trips(angle):
    nu = np.concatenate([LINEAR, angle * AXIS])
    M = velkor.exp6(nu)
    assert np.allclose(M.rotation, velkor.exp3(angle * AXIS), atol=1e-15)
    assert velkor.exp6(velkor.log6(M)).isApprox(M, 1e-9)
    if angle < PI - 1e-6:
        assert np.allclose(velkor.log6(M).vector, nu, atol=1e-8)
        assert np.allclose(velkor.log6_quat(velkor.exp6_quat(nu)).vector, nu, atol=1e-8)
    pq = velkor.exp6_quat(nu)
    assert np.allclose(pq[:3], M.translation, atol=1e-14)
    assert np.allclose(velkor.XYZQUATToSE3(pq).rotation, M.rotation, atol=1e-14)


# --- Jacobians against finite differences ------------------------------------------------------------------

@pytest.mark.parametrize("angle", SMOOTH_ANGLES)
def test_Jexp3_and_Jlog3(angle):
    w = angle * AXIS
    R = velkor.exp3(w)
    numeric = central_difference(lambda x: velkor.log3(R.T @ velkor.exp3(x)), w)
    assert np.allclose(velkor.Jexp3(w), numeric, atol=1e-8)
    numeric = central_difference(lambda d: velkor.log3(R @ velkor.exp3(d)), np.zeros(3))
    assert np.allclose(velkor.Jlog3(R), numeric, atol=1e-8)
    assert np.allclose(velkor.Jlog3(R) @ velkor.Jexp3(w), np.eye(3), atol=1e-12)


@pytest.mark.parametrize("angle", SMOOTH_ANGLES)
def test_Jexp6_and_Jlog6(angle):
    nu = np.concatenate([LINEAR, angle * AXIS])
    M = velkor.exp6(nu)
    Minv = M.inverse()
    numeric = central_difference(lambda x: log6_vector(Minv * velkor.exp6(x)), nu)
    assert np.allclose(velkor.Jexp6(nu), numeric, atol=1e-8)
    assert np.array_equal(velkor.Jexp6(motion=velkor.Motion(nu[:3], nu[3:])), velkor.Jexp6(v=nu))
    numeric = central_difference(lambda d: log6_vector(M * velkor.exp6(d)), np.zeros(6))
    assert np.allclose(velkor.Jlog6(M), numeric, atol=1e-8)
    assert np.allclose(velkor.Jlog6(M) @ velkor.Jexp6(nu), np.eye(6), atol=1e-11)


@pytest.mark.parametrize("angle", SMOOTH_ANGLES)
@pytest.mark.parametrize("direction", [np.array([1.0, 0, 0]), np.array([0.2, -0.7, 0.4])])
def test_Hlog3(angle, direction):
    R = rot(angle)
    h = 1e-5
    numeric = (velkor.Jlog3(R @ velkor.exp3(h * direction)) - velkor.Jlog3(R @ velkor.exp3(-h * direction))) / (2 * h)
    H = velkor.Hlog3(R, direction)
    assert np.all(np.isfinite(H))
    assert np.allclose(H, numeric, atol=1e-8)


def test_Hlog3_at_the_identity_is_finite():
    u = np.array([0.2, -0.7, 0.4])
    assert np.allclose(velkor.Hlog3(R=np.eye(3), v=u), 0.5 * skew(u), atol=1e-15)


# --- special values ----------------------------------------------------------------------------------------

def test_identity_values():
    assert np.array_equal(velkor.exp3(np.zeros(3)), np.eye(3))
    assert np.array_equal(velkor.exp3_quat(np.zeros(3)), [0, 0, 0, 1])
    assert np.array_equal(velkor.log3(np.eye(3)), np.zeros(3))
    assert np.allclose(velkor.Jexp3(np.zeros(3)), np.eye(3)) and np.allclose(velkor.Jlog3(np.eye(3)), np.eye(3))
    assert velkor.exp6(np.zeros(6)).isIdentity(0.0)
    v = np.array([1.0, -2.0, 3.0])
    M = velkor.exp6(np.concatenate([v, np.zeros(3)]))
    assert np.array_equal(M.rotation, np.eye(3)) and np.allclose(M.translation, v)
    assert np.allclose(velkor.exp6_quat(np.concatenate([v, np.zeros(3)])), [1, -2, 3, 0, 0, 0, 1])
    assert np.allclose(velkor.log6(SE3(np.eye(3), v)).vector, np.concatenate([v, np.zeros(3)]))
    J = np.eye(6)
    J[:3, 3:] = -0.5 * skew(v)
    assert np.allclose(velkor.Jexp6(np.concatenate([v, np.zeros(3)])), J)
    J[:3, 3:] = 0.5 * skew(v)
    assert np.allclose(velkor.Jlog6(SE3(np.eye(3), v)), J)


@pytest.mark.parametrize("R, expected", [
    (np.diag([-1.0, -1.0, 1.0]), [0, 0, PI]),
    (np.diag([1.0, -1.0, -1.0]), [PI, 0, 0]),
    (np.diag([-1.0, 1.0, -1.0]), [0, PI, 0]),
    (2 * np.outer([1, 1, 1], [1, 1, 1]) / 3 - np.eye(3), PI * np.ones(3) / math.sqrt(3)),
])
def test_log3_at_pi(R, expected):
    theta = np.zeros(1)
    assert np.allclose(velkor.log3(R, theta), expected, atol=1e-12)
    assert np.isclose(theta[0], PI)


def test_log3_reads_only_the_directions_of_the_first_two_columns():
    R = rot(0.8)
    garbage = R.copy()
    garbage[:, 2] = [5.0, np.nan, -1.0]
    for variant in (2 * R, garbage):
        assert np.allclose(velkor.log3(variant), velkor.log3(R), atol=1e-15)


@pytest.mark.parametrize("coeffs, expected", [
    ([0, 0, 1, 0], [0, 0, PI]),
    ([0, 0, 0, -1], [0, 0, 0]),
    ([0, 0, 0.6, -0.8], [0, 0, -1.2870022175865687]),
    ([0, 0, -0.6, 0.8], [0, 0, -1.2870022175865687]),
])
def test_log3_of_quaternions(coeffs, expected):
    coeffs = np.array(coeffs, dtype=float)
    assert np.allclose(velkor.log3(quat=coeffs), expected, atol=1e-15)
    q = velkor.Quaternion(coeffs[3], *coeffs[:3])
    assert np.array_equal(velkor.log3(quat=q), velkor.log3(coeffs))


def test_log6_special_values():
    M = SE3(np.diag([-1.0, -1.0, 1.0]), np.array([1.0, 2.0, 3.0]))
    m = velkor.log6(M)
    assert type(m) is velkor.Motion
    assert np.allclose(m.linear, [PI, -PI / 2, 3]) and np.allclose(m.angular, [0, 0, PI])
    A = SE3.Random()
    H = A.homogeneous.copy()  # the property is read-only: it computes the matrix
    H[3] = [1.0, 2.0, 3.0, 4.0]
    assert np.array_equal(velkor.log6(homegeneous_matrix=H).vector, velkor.log6(M=A).vector)
    pq = velkor.SE3ToXYZQUAT(A)
    flipped = pq.copy()
    flipped[3:] *= -1
    assert np.allclose(velkor.log6_quat(pq).vector, velkor.log6_quat(q=flipped).vector, atol=1e-15)
    nu = np.array([0.1, 0.2, 0.3, -0.4, 0.5, 0.6])
    assert velkor.exp6(motion=velkor.Motion(nu[:3], nu[3:])) == velkor.exp6(v=nu)


# --- the theta output ----------------------------------------------------------------------------------------

@pytest.mark.parametrize("make", [lambda: np.zeros(1), lambda: np.zeros((1, 1)), lambda: np.zeros(3)[::3]])
def test_theta_array_receives_the_angle(make):
    theta = make()
    R = rot(0.7)
    assert np.array_equal(velkor.log3(R, theta), velkor.log3(R))
    assert np.isclose(theta.flat[0], 0.7)
    velkor.log3(np.eye(3), theta=theta)
    assert theta.flat[0] == EPS
    velkor.log3(quat=velkor.exp3_quat(0.4 * AXIS), theta=theta)
    assert np.isclose(theta.flat[0], 0.4)


def test_theta_of_another_kind_is_refused(argument_error):
    R = rot(0.7)
    with pytest.raises(RuntimeError, match="^Scalar conversion from Eigen to Numpy is not implemented.$"):
        velkor.log3(R, np.zeros(1, dtype=np.int64))
    for theta in (0.0, np.zeros(2), np.zeros(1)[:0]):
        with argument_error():
            velkor.log3(R, theta)
    readonly = np.zeros(1)
    readonly.flags.writeable = False
    with argument_error():
        velkor.log3(R, readonly)


def test_wrong_sizes_match_no_overload(argument_error):
    for f, arg in [(velkor.exp3, np.zeros(4)), (velkor.log3, np.zeros((3, 4))), (velkor.exp6, np.zeros(5)),
                   (velkor.log6, np.zeros((3, 3))), (velkor.log6_quat, np.zeros(6)), (velkor.Jlog6, np.eye(4))]:
        with argument_error():
            f(arg)


def test_docstrings():
    assert "This is also known as the Rodrigues formula." in velkor.exp3.__doc__
    assert "It also returns the angle of rotation theta around the rotation axis." in velkor.log3.__doc__
    assert "Pseudo-inverse of Exp: se3 -> R^3 * S^3, the variant of the SE3 Exp using quaternions for the " \
        "rotations." in velkor.log6_quat.__doc__
    assert "Vector v to be multiplied to the hessian" in velkor.Hlog3.__doc__
    assert "homegeneous_matrix" in velkor.log6.__doc__
