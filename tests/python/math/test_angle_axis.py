"""AngleAxis: constructors, the axis view, products, comparison and text, against formulas written here."""
import gc
import math

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

import velkor
from velkor import AngleAxis, Quaternion


def rodrigues(angle, axis):
    """The angle-axis matrix with the axis used as given (not normalised)."""
    ax, ay, az = axis
    c, s = math.cos(angle), math.sin(angle)
    t = 1 - c
    return np.array(
        [
            [t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay],
            [t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax],
            [t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c],
        ]
    )


def quaternion_of(angle, axis):
    return np.concatenate([math.sin(angle / 2) * np.asarray(axis), [math.cos(angle / 2)]])


def xyzw(q):
    return np.array([q.x, q.y, q.z, q.w])


def test_class_and_docstrings():
    import ostrel_pywrap

    assert velkor.AngleAxis is ostrel_pywrap.AngleAxis
    assert AngleAxis.__doc__.startswith("AngleAxis representation of a rotation.")
    assert "rotation matrix" in AngleAxis.fromRotationMatrix.__doc__
    assert "Returns the unique identity of an object.\n" in AngleAxis.id.__doc__


def test_default_value_is_initialised():
    aa = AngleAxis()
    assert aa.angle == 0.0 and aa.axis.tolist() == [0.0, 0.0, 0.0]
    assert np.array_equal(aa.matrix(), np.eye(3))


def test_angle_and_axis_are_kept_as_given():
    aa = AngleAxis(0.3, np.array([0.0, 0.0, 2.0]))
    assert aa.angle == 0.3 and aa.axis.tolist() == [0.0, 0.0, 2.0]
    R = aa.toRotationMatrix()
    assert np.allclose(R, rodrigues(0.3, [0, 0, 2]), atol=1e-15)
    assert not np.allclose(R @ R.T, np.eye(3))
    assert np.array_equal(aa.matrix(), R)


@pytest.mark.parametrize(
    "angle, axis",
    [(0.5, [0.5, 0.25, 1.0]), (2.9, [1.0, 0.0, 0.0]), (-1.2, [0.0, 0.6, 0.8]), (0.0, [3.0, -1.0, 0.5])],
)
def test_products_follow_the_formulas(angle, axis):
    aa = AngleAxis(angle, np.array(axis))
    v = np.array([0.3, -2.0, 1.5])
    assert np.allclose(aa * v, rodrigues(angle, axis) @ v, atol=1e-12)
    q = Quaternion(np.array([0.1, 0.2, -0.3, 0.9]))
    expected = Quaternion(quaternion_of(angle, axis)) * q
    assert np.allclose(xyzw(aa * q), xyzw(expected), atol=1e-15)
    other = AngleAxis(0.7, np.array([0.0, 1.0, 0.0]))
    expected = Quaternion(quaternion_of(angle, axis)) * Quaternion(quaternion_of(0.7, [0, 1, 0]))
    assert np.allclose(xyzw(aa * other), xyzw(expected), atol=1e-15)


@pytest.mark.parametrize(
    "R, angle, axis",
    [
        (np.eye(3), 0.0, [1.0, 0.0, 0.0]),
        (np.diag([-1.0, -1.0, 1.0]), math.pi, [0.0, 0.0, 1.0]),
        (Rotation.from_rotvec([0.4, -0.8, 0.2]).as_matrix(), None, None),
    ],
)
def test_from_rotation_matrix(R, angle, axis):
    for aa in (AngleAxis(R), AngleAxis().fromRotationMatrix(R)):
        if angle is None:
            rv = Rotation.from_matrix(R).as_rotvec()
            angle, axis = np.linalg.norm(rv), rv / np.linalg.norm(rv)
        assert aa.angle == pytest.approx(angle, abs=1e-12)
        assert np.allclose(aa.axis, axis, atol=1e-12)


def test_from_rotation_matrix_returns_self():
    aa = AngleAxis()
    assert aa.fromRotationMatrix(np.eye(3)) is aa


def test_from_quaternion_gives_angle_in_0_pi_whatever_the_scale():
    identity = AngleAxis(Quaternion())
    assert identity.angle == 0.0 and identity.axis.tolist() == [1.0, 0.0, 0.0]
    c = np.array([0.2, -0.4, 0.1, -0.8])  # w < 0
    for scale in (1.0, 10.0):
        aa = AngleAxis(Quaternion(scale * c))
        assert 0.0 <= aa.angle <= math.pi
        expected = Rotation.from_quat(-c).as_rotvec()
        assert aa.angle == pytest.approx(np.linalg.norm(expected))
        assert np.allclose(aa.axis, expected / np.linalg.norm(expected))


def test_inverse_flips_the_angle_sign():
    aa = AngleAxis(0.0, np.array([1.0, 0.0, 0.0]))
    inv = aa.inverse()
    assert math.copysign(1.0, inv.angle) == -1.0 and inv == aa
    aa = AngleAxis(0.4, np.array([0.0, 1.0, 0.0]))
    assert aa.inverse().angle == -0.4 and np.array_equal(aa.inverse().axis, aa.axis)


def test_is_approx():
    a = AngleAxis(0.0, np.array([1.0, 0.0, 0.0]))
    assert a.isApprox(AngleAxis(0.0, np.array([1.0 + 1e-13, 0.0, 0.0])))
    assert not a.isApprox(AngleAxis(0.0, np.array([1.0 + 1e-11, 0.0, 0.0])))
    assert not a.isApprox(AngleAxis(1e-300, np.array([1.0, 0.0, 0.0])))
    for other in (AngleAxis(1.0, np.array([1.0, 0.0, 0.0])), AngleAxis(1.0 + 1e-13, np.array([1.0, 0.0, 0.0]))):
        b = AngleAxis(1.0, np.array([1.0, 0.0, 0.0]))
        assert b.isApprox(other) == b.isApprox(other, 1e-12) == b.isApprox(other, prec=1e-12)
    assert not b.isApprox(AngleAxis(float("nan"), np.array([1.0, 0.0, 0.0])))


def test_equality():
    a = AngleAxis(0.5, np.array([0.5, 0.25, 1.0]))
    assert AngleAxis(a) == a and not (AngleAxis(a) != a)
    nan = AngleAxis(float("nan"), np.array([1.0, 0.0, 0.0]))
    assert not (nan == nan) and nan != nan
    assert (a == 1.0) is False


def test_text():
    aa = AngleAxis(0.5, np.array([0.5, 0.25, 1.0]))
    assert str(aa) == "angle: 0.5\naxis:  0.5 0.25    1\n" == repr(aa)


def test_axis_view_writes_through_and_keeps_the_object_alive():
    aa = AngleAxis(0.5, np.array([0.5, 0.25, 1.0]))
    axis = aa.axis
    axis[0] = 5.0
    assert aa.axis[0] == 5.0
    del aa
    gc.collect()
    assert axis.tolist() == [5.0, 0.25, 1.0]


def test_axis_is_a_copy_when_shared_memory_is_off():
    velkor.sharedMemory(False)
    aa = AngleAxis(0.5, np.array([0.5, 0.25, 1.0]))
    axis = aa.axis
    axis[0] = 5.0
    assert aa.axis[0] == 0.5


def test_axis_setter_copies_without_normalising():
    aa = AngleAxis()
    aa.axis = np.array([0.0, 3.0, 4.0])
    aa.angle = 2.0
    assert aa.axis.tolist() == [0.0, 3.0, 4.0] and aa.angle == 2.0


def test_quaternion_assign_and_constructor_from_angle_axis_agree():
    aa = AngleAxis(1.1, np.array([0.0, 2.0, 0.0]))
    q = Quaternion(aa)
    assert np.allclose(xyzw(q), quaternion_of(1.1, [0, 2, 0]))
    assert q.norm() == pytest.approx(math.sqrt(math.cos(0.55) ** 2 + 4 * math.sin(0.55) ** 2))  # not unit length
    target = Quaternion()
    assert target.assign(aa) is target and target == q
    assert Quaternion().assign(q) == q


def test_bad_arguments(argument_error):
    with argument_error():
        AngleAxis(1.0)
    with argument_error():
        AngleAxis(1.0, np.zeros(4))
    with argument_error():
        AngleAxis(None)
    with pytest.raises(TypeError):
        AngleAxis() * "text"
