"""SE3ToXYZQUAT, SE3ToXYZQUATtuple and XYZQUATToSE3."""
import numpy as np
import pytest

import velkor
from velkor import SE3


def test_identity():
    assert np.array_equal(velkor.SE3ToXYZQUAT(SE3.Identity()), [0, 0, 0, 0, 0, 0, 1])
    t = velkor.SE3ToXYZQUATtuple(M=SE3.Identity())
    assert type(t) is tuple and t == (0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0)
    assert all(type(x) is float for x in t)


@pytest.mark.parametrize("R, quaternion", [
    (np.diag([1.0, -1.0, -1.0]), [1, 0, 0, 0]),
    (np.diag([-1.0, 1.0, -1.0]), [0, 1, 0, 0]),
    (np.diag([-1.0, -1.0, 1.0]), [0, 0, 1, 0]),  # the tie R00 = R11 keeps index 0, then R22 wins
    (np.array([[0.0, -1, 0], [1, 0, 0], [0, 0, 1]]), [0, 0, np.sqrt(0.5), np.sqrt(0.5)]),
])
def test_quaternion_of_the_rotation(R, quaternion):
    M = SE3(R, np.array([1.0, 2.0, 3.0]))
    assert np.allclose(velkor.SE3ToXYZQUAT(M), [1, 2, 3] + quaternion)
    assert np.allclose(velkor.SE3ToXYZQUATtuple(M), [1, 2, 3] + quaternion)


@pytest.mark.parametrize("make", [tuple, list, np.array, lambda v: np.array(v).reshape(7, 1)])
def test_all_forms_build_the_same_placement(make):
    M = velkor.XYZQUATToSE3(make([1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 1.0]))
    assert np.array_equal(M.rotation, np.eye(3)) and np.array_equal(M.translation, [1, 2, 3])
    M = velkor.XYZQUATToSE3(make([1, 2, 3, 0, 0, 0, 1]))  # integers too
    assert np.array_equal(M.translation, [1, 2, 3])


@pytest.mark.parametrize("quaternion, R", [
    ([0, 0, 0, 0], np.eye(3)),  # the zero quaternion is not refused
    ([0, 0, 0, 2], np.eye(3)),
    ([2, 0, 0, 0], np.diag([1.0, -7.0, -7.0])),  # nothing is normalised
])
def test_no_normalisation(quaternion, R):
    assert np.array_equal(velkor.XYZQUATToSE3([0.0, 0.0, 0.0] + quaternion).rotation, R)


@pytest.mark.parametrize("arg, message", [
    ([1.0] * 6, "Wrong size: v(6) should have 7 elements"),
    ((), "Wrong size: v(0) should have 7 elements"),
    (tuple([1.0] * 8), "Wrong size: v(8) should have 7 elements"),
    (np.ones(6), "Wrong size: v(6, 1) but should have the following shape (7, 1)"),
    (np.ones(8), "Wrong size: v(8, 1) but should have the following shape (7, 1)"),
])
def test_wrong_sizes(raises_exactly, arg, message):
    with raises_exactly(ValueError, message):
        velkor.XYZQUATToSE3(arg)


def test_bad_items_and_kinds(argument_error):
    with pytest.raises(TypeError):
        velkor.XYZQUATToSE3([1.0, 2.0, 3.0, 0.0, 0.0, 0.0, "one"])
    with argument_error():
        velkor.XYZQUATToSE3("1234567")
    with argument_error():
        velkor.SE3ToXYZQUAT(np.eye(4))


def test_round_trips():
    for _ in range(20):
        M = SE3.Random()
        assert velkor.XYZQUATToSE3(velkor.SE3ToXYZQUAT(M)).isApprox(M, 1e-12)
        assert velkor.XYZQUATToSE3(velkor.SE3ToXYZQUATtuple(M)).isApprox(M, 1e-12)
        assert velkor.XYZQUATToSE3(list(velkor.SE3ToXYZQUAT(M))).isApprox(M, 1e-12)


def test_docstrings():
    assert "Convert the input SE3 object to a numpy array." in velkor.SE3ToXYZQUAT.__doc__
    assert "Convert the input SE3 object to a 7D tuple of floats [X,Y,Z,x,y,z,w]." in velkor.SE3ToXYZQUATtuple.__doc__
    doc = velkor.XYZQUATToSE3.__doc__
    assert doc.count("Reverse function of SE3ToXYZQUAT: convert [X,Y,Z,x,y,z,w] to an SE3 element.") == 3
