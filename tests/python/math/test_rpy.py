"""Submodule rpy: conversions against independent formulas, Jacobians against finite differences."""
import math
import sys

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from velkor import ReferenceFrame, rpy

FRAMES = [ReferenceFrame.LOCAL, ReferenceFrame.WORLD, ReferenceFrame.LOCAL_WORLD_ALIGNED]

ANGLES = [
    (0.0, 0.0, 0.0),
    (0.1, -0.2, 0.3),
    (-2.5, 1.2, -3.0),
    (3.0, -1.4, 2.0),
    (0.7, 0.4, -0.2),
    (-0.3, -1.0, -2.8),
]


def rx(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def ry(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def rz(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def skew_to_vector(S):
    return np.array([S[2, 1], S[0, 2], S[1, 0]])


def angular_velocity(phi, phidot, frame, h=1e-6):
    """omega from R(phi(t)) by central differences: R^T dR (LOCAL) or dR R^T (WORLD)."""
    R = rpy.rpyToMatrix(phi)
    dR = (rpy.rpyToMatrix(phi + h * phidot) - rpy.rpyToMatrix(phi - h * phidot)) / (2 * h)
    S = R.T @ dR if frame == ReferenceFrame.LOCAL else dR @ R.T
    return skew_to_vector(S)


def test_submodule_and_docstrings():
    import velkor_pywrap_default

    assert velkor_pywrap_default.rpy is rpy
    assert sys.modules["velkor_pywrap_default.rpy"] is rpy
    assert "R = R_z(y)R_y(p)R_x(r), where R_a(theta) denotes the rotation of theta radians axis a" in rpy.rpyToMatrix.__doc__
    assert "such that that R" in rpy.computeRpyJacobianInverse.__doc__
    assert "reference_frame  Reference frame" in rpy.computeRpyJacobianTimeDerivative.__doc__
    assert "r in [-pi,pi], p in[-pi/2,pi/2], y in [-pi,pi]" in rpy.matrixToRpy.__doc__


@pytest.mark.parametrize("angles", ANGLES)
def test_rpy_to_matrix_is_rz_ry_rx(angles):
    r, p, y = angles
    expected = rz(y) @ ry(p) @ rx(r)
    assert np.allclose(rpy.rpyToMatrix(r, p, y), expected, atol=1e-14)
    assert np.allclose(rpy.rpyToMatrix(np.array(angles)), rpy.rpyToMatrix(r, p, y), atol=0)
    assert np.allclose(expected, Rotation.from_euler("ZYX", [y, p, r]).as_matrix(), atol=1e-14)
    assert np.allclose(rpy.rpyToMatrix(roll=r, pitch=p, yaw=y), expected, atol=1e-14)


def test_quarter_turn_of_yaw():
    assert np.allclose(rpy.rpyToMatrix(0, 0, math.pi / 2), [[0, -1, 0], [1, 0, 0], [0, 0, 1]], atol=1e-15)
    assert np.array_equal(rpy.rpyToMatrix(np.zeros(3)), np.eye(3))


@pytest.mark.parametrize("angles", ANGLES)
def test_matrix_to_rpy_round_trip(angles):
    back = rpy.matrixToRpy(rpy.rpyToMatrix(np.array(angles)))
    assert np.allclose(back, angles, atol=1e-12)
    assert -math.pi <= back[0] <= math.pi and -math.pi / 2 <= back[1] <= math.pi / 2 and -math.pi <= back[2] <= math.pi


@pytest.mark.parametrize("angles", [(0.3, math.pi / 2, -0.4), (1.0, -math.pi / 2, 2.0), (0.0, math.pi / 2, 0.0)])
def test_matrix_to_rpy_at_gimbal_lock_reproduces_the_matrix(angles):
    R = rpy.rpyToMatrix(np.array(angles))
    back = rpy.matrixToRpy(R)
    assert abs(back[1]) == pytest.approx(math.pi / 2, abs=1e-7)
    assert math.copysign(1, back[1]) == math.copysign(1, angles[1])
    assert np.allclose(rpy.rpyToMatrix(back), R, atol=1e-12)


def test_matrix_to_rpy_of_random_rotations_matches_scipy():
    for R in Rotation.random(20, random_state=11).as_matrix():
        yaw, pitch, roll = Rotation.from_matrix(R).as_euler("ZYX")
        assert np.allclose(rpy.matrixToRpy(R), [roll, pitch, yaw], atol=1e-10)


@pytest.mark.parametrize("axis, builder", [("x", rx), ("y", ry), ("z", rz)])
@pytest.mark.parametrize("angle", [0.0, 0.4, -2.2, math.pi / 2])
def test_rotate(axis, builder, angle):
    assert np.allclose(rpy.rotate(axis, angle), builder(angle), atol=1e-15)


def test_rotate_quarter_turn_about_y():
    assert np.allclose(rpy.rotate("y", math.pi / 2), [[0, 0, 1], [0, 1, 0], [-1, 0, 0]], atol=1e-15)


@pytest.mark.parametrize("axis", ["X", "xy", "", "w", "x "])
def test_rotate_invalid_axis(axis, raises_exactly):
    with raises_exactly(ValueError, "Invalid axis: " + axis):
        rpy.rotate(axis, 0.1)


@pytest.mark.parametrize("frame", FRAMES)
@pytest.mark.parametrize("angles", ANGLES[1:])
def test_jacobian_maps_rates_to_angular_velocity(angles, frame):
    phi = np.array(angles)
    for phidot in np.eye(3).tolist() + [[0.3, -0.7, 1.1]]:
        phidot = np.array(phidot)
        omega = angular_velocity(phi, phidot, frame)
        assert np.allclose(rpy.computeRpyJacobian(phi, frame) @ phidot, omega, atol=1e-8)


@pytest.mark.parametrize("frame", FRAMES)
@pytest.mark.parametrize("angles", ANGLES)
def test_inverse_and_time_derivative(angles, frame):
    phi = np.array(angles)
    J = rpy.computeRpyJacobian(phi, frame)
    assert np.allclose(rpy.computeRpyJacobianInverse(phi, frame) @ J, np.eye(3), atol=1e-12)
    phidot = np.array([0.5, -1.3, 0.8])
    h = 1e-6
    dJ = (rpy.computeRpyJacobian(phi + h * phidot, frame) - rpy.computeRpyJacobian(phi - h * phidot, frame)) / (2 * h)
    assert np.allclose(rpy.computeRpyJacobianTimeDerivative(phi, phidot, frame), dJ, atol=1e-8)
    assert np.array_equal(rpy.computeRpyJacobianTimeDerivative(phi, np.zeros(3), frame), np.zeros((3, 3)))


def test_frames_relate_and_defaults_to_local():
    phi = np.array([0.4, -0.9, 1.7])
    phidot = np.array([0.2, 0.1, -0.3])
    local = rpy.computeRpyJacobian(phi, ReferenceFrame.LOCAL)
    world = rpy.computeRpyJacobian(phi, ReferenceFrame.WORLD)
    assert np.allclose(world, rpy.rpyToMatrix(phi) @ local, atol=1e-14)
    for f in (rpy.computeRpyJacobian, rpy.computeRpyJacobianInverse):
        assert np.array_equal(f(phi), f(phi, ReferenceFrame.LOCAL))
        assert np.array_equal(f(phi, reference_frame=ReferenceFrame.WORLD), f(phi, ReferenceFrame.LOCAL_WORLD_ALIGNED))
    f = rpy.computeRpyJacobianTimeDerivative
    assert np.array_equal(f(phi, phidot), f(phi, phidot, ReferenceFrame.LOCAL))
    assert np.array_equal(f(phi, phidot, ReferenceFrame.WORLD), f(phi, phidot, ReferenceFrame.LOCAL_WORLD_ALIGNED))


def test_local_ignores_yaw_and_world_ignores_roll():
    a, b = np.array([0.4, -0.9, 1.7]), np.array([0.4, -0.9, -2.1])
    c = np.array([2.0, -0.9, 1.7])
    d = np.array([0.3, 0.2, 0.1])
    for f in (rpy.computeRpyJacobian, rpy.computeRpyJacobianInverse):
        assert np.array_equal(f(a, ReferenceFrame.LOCAL), f(b, ReferenceFrame.LOCAL))
        assert np.array_equal(f(a, ReferenceFrame.WORLD), f(c, ReferenceFrame.WORLD))
    f = rpy.computeRpyJacobianTimeDerivative
    assert np.array_equal(f(a, d, ReferenceFrame.LOCAL), f(b, d, ReferenceFrame.LOCAL))
    assert np.array_equal(f(a, d, ReferenceFrame.WORLD), f(c, d, ReferenceFrame.WORLD))


def test_identity_at_zero_angles_and_local_derivative_pattern():
    for frame in FRAMES:
        assert np.array_equal(rpy.computeRpyJacobian(np.zeros(3), frame), np.eye(3))
        assert np.allclose(rpy.computeRpyJacobianInverse(np.zeros(3), frame), np.eye(3), atol=0)
    rd, pd, yd = 0.3, -0.7, 1.9
    dJ = rpy.computeRpyJacobianTimeDerivative(np.zeros(3), np.array([rd, pd, yd]))
    expected = np.zeros((3, 3))
    expected[0, 2], expected[1, 2], expected[2, 1] = -pd, rd, -rd
    assert np.array_equal(dJ, expected)


def test_inverse_at_gimbal_lock_is_not_finite():
    Jinv = rpy.computeRpyJacobianInverse(np.array([0.2, math.pi / 2, 0.0]))
    assert np.abs(Jinv).max() > 1e15 or not np.isfinite(Jinv).all()


@pytest.mark.parametrize(
    "call",
    [
        lambda frame: rpy.computeRpyJacobian(np.zeros(3), frame),
        lambda frame: rpy.computeRpyJacobianInverse(np.zeros(3), frame),
        lambda frame: rpy.computeRpyJacobianTimeDerivative(np.zeros(3), np.zeros(3), frame),
    ],
)
def test_bad_reference_frame(call, raises_exactly, argument_error):
    with raises_exactly(ValueError, "Bad reference frame."):
        call(ReferenceFrame(7))
    with argument_error():
        call(1)  # plain integers are not enum members


def test_bad_arguments(argument_error):
    with argument_error():
        rpy.rpyToMatrix(np.zeros(4))
    with argument_error():
        rpy.matrixToRpy(np.zeros((3, 4)))
    with argument_error():
        rpy.rotate(1, 0.5)
    with argument_error():
        rpy.rpyToMatrix(np.zeros(3, dtype=complex))
