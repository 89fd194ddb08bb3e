"""Dense references of the spatial algebra: 6-vectors (linear part first) and 6x6 matrices built from first
principles with NumPy, to check the sparse forms against."""
import numpy as np

RAND_MAX = 2147483647


def skew(a):
    x, y, z = a
    return np.array([[0.0, -z, y], [z, 0.0, -x], [-y, x, 0.0]])


def motion_cross(v):
    """[v x]: the 6x6 matrix of the motion cross product v x m."""
    X = np.zeros((6, 6))
    X[:3, :3] = X[3:, 3:] = skew(v[3:])
    X[:3, 3:] = skew(v[:3])
    return X


def force_cross(v):
    """[v x*]: the 6x6 matrix of the dual cross product v x* f."""
    return -motion_cross(v).T


def motion_action(R, p):
    """The 6x6 matrix of the action of the placement (R, p) on motions."""
    X = np.zeros((6, 6))
    X[:3, :3] = X[3:, 3:] = R
    X[:3, 3:] = skew(p) @ R
    return X


def force_action(R, p):
    """The 6x6 matrix of the dual action of the placement (R, p) on forces."""
    X = np.zeros((6, 6))
    X[:3, :3] = X[3:, 3:] = R
    X[3:, :3] = skew(p) @ R
    return X


def inertia_matrix(m, c, Ic):
    """The 6x6 spatial inertia of mass m, centre of mass c and rotational inertia Ic about c."""
    S = skew(c)
    M = np.zeros((6, 6))
    M[:3, :3] = m * np.eye(3)
    M[:3, 3:] = -m * S
    M[3:, :3] = m * S
    M[3:, 3:] = Ic - m * S @ S
    return M


def rotation(rng):
    q, r = np.linalg.qr(rng.standard_normal((3, 3)))
    q = q @ np.diag(np.sign(np.diag(r)))
    return q if np.linalg.det(q) > 0 else -q


def spd(rng):
    A = rng.standard_normal((3, 3))
    return A @ A.T + 0.1 * np.eye(3)


def is_uniform_draw(x):
    """Whether x is one of the values 2 r / RAND_MAX - 1 of the C library generator."""
    k = (x + 1.0) * RAND_MAX / 2.0
    return -1.0 <= x <= 1.0 and abs(k - round(k)) < 1e-6
