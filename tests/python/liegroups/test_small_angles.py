"""Accuracy of the exponential and logarithm maps, their Jacobians and the Lie groups' operations at small
angles, where their coefficients switch between series and closed forms: at angles of every decade from 1e-8 to
1, at 1e-14, on both sides of each switch and a factor of two either side of it (where a switch moved that far
would hand the angle to the other formula), every result is within 1e-15 (relative above 1) of a reference
computed at 50 digits from the defining series (exp(X) = sum X^k / k!, the right Jacobian sum (-ad X)^k / (k+1)!)
and the logarithm of the same double inputs."""
import math

import mpmath as mp
import numpy as np
import pytest

import velkor
from velkor import ArgumentPosition
from velkor_pywrap_default import liegroups as lg

mp.mp.dps = 50
ARG0, ARG1 = ArgumentPosition.ARG0, ArgumentPosition.ARG1
TOLERANCE = 1e-15

# The angles where the kernels change formula: 2^-13 (the angle), 2.46e-3 and 4.92e-3 (the trace and the
# quaternion's squared norm against eps^(1/3)), 0.011 (the squared norm against 2^-13), 0.5 (the series of SE(3)'s
# coupling blocks, of Hlog3 and of SE(2)'s logarithm).
SWITCHES = [2.0 ** -13, math.acos(1 - 6.055454452393343e-6 / 2), 2 * math.asin(6.055454452393343e-6 ** 0.5),
            2.0 ** -6.5, 0.5]
ANGLES = sorted([m * 10.0 ** k for k in range(-8, 0) for m in (1, 2, 5)] + [1.0, 1e-14] +
                [s * factor for s in SWITCHES for factor in (1 - 1e-9, 1 + 1e-9, 0.5 * (1 + 1e-9), 2 * (1 - 1e-9))])
AXIS = np.array([0.48, -0.6, 0.64])
LINEAR = np.array([0.3, -1.2, 0.7])


# --- the reference, at 50 digits --------------------------------------------------------------------------

def mpm(a):
    return mp.matrix(np.asarray(a, dtype=float).tolist())


def hat(w):
    return mp.matrix([[0, -w[2], w[1]], [w[2], 0, -w[0]], [-w[1], w[0], 0]])


def block(a, b, c, d):
    n = a.rows
    out = mp.zeros(2 * n, 2 * n)
    for i in range(n):
        for j in range(n):
            out[i, j], out[i, n + j], out[n + i, j], out[n + i, n + j] = a[i, j], b[i, j], c[i, j], d[i, j]
    return out


def power_series(X, coefficient):
    """sum coefficient(k) X^k (coefficients at most 1 / k!), until the terms are below the working precision."""
    out, term = mp.zeros(X.rows, X.cols), mp.eye(X.rows)
    k = 0
    while mp.mnorm(term, 1) * coefficient(k) > mp.mpf(10) ** -55:
        out += coefficient(k) * term
        term = term * X
        k += 1
    return out


def exp_series(X):
    return power_series(X, lambda k: 1 / mp.factorial(k))


def right_jacobian(A):
    """The right Jacobian of the exponential, A the adjoint matrix of the argument."""
    return power_series(-A, lambda k: 1 / mp.factorial(k + 1))


def ad(xi):
    """The adjoint matrix of the twist (v, w), linear part first."""
    return block(hat(xi[3:]), hat(xi[:3]), mp.zeros(3, 3), hat(xi[3:]))


def exp6(xi):
    """(R, p) of the twist xi."""
    X = mp.zeros(4, 4)
    X[:3, :3] = hat(xi[3:])
    X[:3, 3] = xi[:3]
    E = exp_series(X)
    return E[:3, :3], E[:3, 3]


def unskew(R):
    return mp.matrix([R[2, 1] - R[1, 2], R[0, 2] - R[2, 0], R[1, 0] - R[0, 1]]) / 2


def log3(R):
    v = unskew(R)
    s = mp.norm(v)
    theta = mp.atan2(s, (R[0, 0] + R[1, 1] + R[2, 2] - 1) / 2)
    return v * (theta / s) if s != 0 else v


def log6(R, p):
    w = log3(R)
    V = power_series(hat(w), lambda k: 1 / mp.factorial(k + 1))
    return mp.matrix(list(mp.lu_solve(V, p)) + list(w))


def adjoint(R, p):
    return block(R, hat(p) * R, mp.zeros(3, 3), R)


def quaternion_matrix(q):
    x, y, z, w = (q[k] / mp.norm(q) for k in range(4))
    return mp.matrix([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                      [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                      [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])


def exp_quaternion(w):
    theta = mp.norm(w)
    k = mp.sin(theta / 2) / theta if theta != 0 else mp.mpf(0.5)
    return mp.matrix([k * w[0], k * w[1], k * w[2], mp.cos(theta / 2)])


def quaternion_product(a, b):
    (x1, y1, z1, w1), (x2, y2, z2, w2) = a, b
    return mp.matrix([w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2, w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2,
                      w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2, w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2])


def inverse_jacobian(A):
    return mp.inverse(right_jacobian(A))


def rotation(w):
    return exp6(mp.matrix([0, 0, 0] + list(w)))[0]


def flat(values):
    if isinstance(values, mp.matrix):
        return [values[i, j] for i in range(values.rows) for j in range(values.cols)]
    return list(values)


def error(got, reference):
    """The largest difference, relative to the largest entry of the reference above 1, taken in 50 digits."""
    got, reference = np.asarray(got, dtype=float).ravel(), flat(reference)
    assert got.size == len(reference)
    diff = max((abs(mp.mpf(float(g)) - r) for g, r in zip(got, reference)), default=mp.mpf(0))
    return float(diff / max([mp.mpf(1)] + [abs(r) for r in reference]))


# --- exponential and logarithm maps ---------------------------------------------------------------------

def explog_cases(angle):
    """(name, result, reference) for the maps of the rotation vector angle * AXIS and of the twist with it."""
    w, nu = angle * AXIS, np.concatenate([LINEAR, angle * AXIS])
    mw, mnu = mpm(w), mpm(nu)
    R = velkor.exp3(w)  # double inputs of the logarithms
    M = velkor.exp6(nu)
    u = np.array([0.2, -0.7, 0.4])
    h = mp.mpf(10) ** -20
    mR, mu = mpm(R), mpm(u)

    def jlog3(X):
        return inverse_jacobian(hat(log3(X)))

    hlog3 = (jlog3(mR * rotation(h * mu)) - jlog3(mR * rotation(-h * mu))) / (2 * h)
    q = velkor.exp3_quat(w)
    pq = velkor.exp6_quat(nu)
    mq, mpq = mpm(q), mpm(pq)
    R6, p6 = exp6(mnu)
    theta = np.zeros(1)
    velkor.log3(R, theta)
    return [
        ("exp3", velkor.exp3(w), rotation(mw)),
        ("exp3_quat", q, exp_quaternion(mw)),
        ("Jexp3", velkor.Jexp3(w), right_jacobian(hat(mw))),
        ("log3", velkor.log3(R), log3(mR)),
        ("log3's angle", theta, [mp.norm(log3(mR))]),
        ("log3 of a quaternion", velkor.log3(quat=q), log3(quaternion_matrix(mq))),
        ("Jlog3", velkor.Jlog3(R), jlog3(mR)),
        ("Hlog3", velkor.Hlog3(R, u), hlog3),
        ("exp6", np.concatenate([M.rotation.ravel(), M.translation]), flat(R6) + flat(p6)),
        ("exp6_quat", pq, flat(p6) + flat(exp_quaternion(mw))),
        ("Jexp6", velkor.Jexp6(nu), right_jacobian(ad(mnu))),
        ("log6", velkor.log6(M).vector, log6(mpm(M.rotation), mpm(M.translation))),
        ("log6_quat", velkor.log6_quat(pq).vector, log6(quaternion_matrix(mpq[3:]), mpq[:3])),
        ("Jlog6", velkor.Jlog6(M), inverse_jacobian(ad(log6(mpm(M.rotation), mpm(M.translation))))),
    ]


# --- Lie groups, through their embedding in SE(3) ---------------------------------------------------------

def planar(q):
    """(R, p) of an SO(2) or SE(2) configuration."""
    c, s = q[-2], q[-1]
    return mp.matrix([[c, -s, 0], [s, c, 0], [0, 0, 1]]), mp.matrix([q[0], q[1], 0] if len(q) == 4 else [0, 0, 0])


def spatial(q):
    """(R, p) of an SO(3) or SE(3) configuration."""
    return quaternion_matrix(mpm(q[-4:])), mpm(q[:3]) if len(q) == 7 else mp.zeros(3, 1)


# name: (factory, rows of the twist that the tangent holds, placement of a configuration, a tangent of the angle)
GROUPS = {
    "SO(2)": (lg.SO2, [5], planar, lambda a: [0, 0, 0, 0, 0, a]),
    "SE(2)": (lg.SE2, [0, 1, 5], planar, lambda a: [LINEAR[0], LINEAR[1], 0, 0, 0, a]),
    "SO(3)": (lg.SO3, [3, 4, 5], spatial, lambda a: [0, 0, 0] + list(a * AXIS)),
    "SE(3)": (lg.SE3, list(range(6)), spatial, lambda a: list(LINEAR) + list(a * AXIS)),
}


def start(name):
    """A configuration away from the neutral element, the same at every run. The planar rotation's angle is one
    where the dot product of the two (cos, sin) pairs rounds above 1 at the angle 1e-8 (one start in 4,000)."""
    rng = np.random.default_rng(7)
    q = rng.uniform(-1, 1, 7)
    q[3:] /= np.linalg.norm(q[3:])
    a = -2.92868795982489
    c, s = math.cos(a), math.sin(a)
    return {"SO(2)": np.array([c, s]), "SE(2)": np.array([q[0], q[1], c, s]), "SO(3)": q[3:], "SE(3)": q}[name]


def rows(matrix, indices):
    return [matrix[i, j] for i in indices for j in indices]


def group_cases(name, angle):
    make, indices, placement, tangent = GROUPS[name]
    g = make()
    q0 = start(name)
    xi = mpm(tangent(angle))
    v = np.array(tangent(angle))[indices]
    q1 = g.integrate(q0, v)
    (R0, p0), (R1, p1) = placement(q0), placement(q1)
    E, t = exp6(xi)
    # Integration q0 exp(v) as stored: a quaternion as the product, planar rotations as (cos, sin).
    if name in ("SO(3)", "SE(3)"):
        integrated = flat(p0 + R0 * t)[:len(q0) - 4] + flat(quaternion_product(mpm(q0[-4:]), exp_quaternion(xi[3:])))
    else:
        R, p = R0 * E, p0 + R0 * t
        integrated = ([p[0], p[1]] if name == "SE(2)" else []) + [R[0, 0], R[1, 0]]
    Mr, Mp = R0.T * R1, R0.T * (p1 - p0)
    d = log6(Mr, Mp)
    Jlog = inverse_jacobian(ad(d))
    return [
        ("integrate", g.integrate(q0, v), integrated),
        ("difference", g.difference(q0, q1), [d[i] for i in indices]),
        ("dIntegrate ARG0", g.dIntegrate(q0, v, ARG0), rows(adjoint(E.T, -(E.T * t)), indices)),
        ("dIntegrate ARG1", g.dIntegrate(q0, v, ARG1), rows(right_jacobian(ad(xi)), indices)),
        ("dDifference ARG0", g.dDifference(q0, q1, ARG0), rows(-Jlog * adjoint(Mr.T, -(Mr.T * Mp)), indices)),
        ("dDifference ARG1", g.dDifference(q0, q1, ARG1), rows(Jlog, indices)),
    ]


def planar_model_case(angle):
    """The planar joint of a model goes through the same kernel: its configuration difference."""
    model = velkor.Model()
    model.addJoint(0, velkor.JointModelPlanar(), velkor.SE3.Identity(), "planar")
    q0 = start("SE(2)")
    q1 = velkor.integrate(model, q0, np.array([LINEAR[0], LINEAR[1], angle]))
    R0, p0 = planar(q0)
    R1, p1 = planar(q1)
    return [("planar joint difference", velkor.difference(model, q0, q1),
             [log6(R0.T * R1, R0.T * (p1 - p0))[i] for i in (0, 1, 5)])]


@pytest.mark.parametrize("angle", ANGLES, ids=lambda a: "%.9g" % a)
def test_exp_and_log_maps_match_the_reference(angle):
    errors = [(name, error(got, ref)) for name, got, ref in explog_cases(angle)]
    failures = [(name, e) for name, e in errors if e > TOLERANCE]
    assert not failures, "angle %.9g: %s" % (angle, failures)


@pytest.mark.parametrize("angle", ANGLES, ids=lambda a: "%.9g" % a)
@pytest.mark.parametrize("name", sorted(GROUPS))
def test_group_operations_match_the_reference(name, angle):
    cases = group_cases(name, angle) + (planar_model_case(angle) if name == "SE(2)" else [])
    errors = [(case, error(got, ref)) for case, got, ref in cases]
    failures = [(case, e) for case, e in errors if e > TOLERANCE]
    assert not failures, "%s angle %.9g: %s" % (name, angle, failures)
