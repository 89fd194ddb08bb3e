"""Transform3s: constructors and their overload order, accessors by copy, products, inversion."""
import numpy as np
import ostrel_pywrap as ostrel

T = np.array([0.5, -1.0, 2.0])


def rotation_z(angle):
    c, s = np.cos(angle), np.sin(angle)
    return np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]])


def test_one_argument_picks_the_overload_by_type():
    R = rotation_z(0.3)
    q = ostrel.Quaternion(R)
    cases = [
        (T, np.eye(3), T),
        (R, R, np.zeros(3)),
        (q, R, np.zeros(3)),
        (ostrel.Transform3s(R, T), R, T),
    ]
    for arg, rotation, translation in cases:
        t = ostrel.Transform3s(arg)
        assert np.allclose(t.getRotation(), rotation, atol=1e-15), type(arg)
        assert np.allclose(t.getTranslation(), translation), type(arg)


def test_matrix_and_quaternion_are_stored_as_given():
    t = ostrel.Transform3s(ostrel.Quaternion(0.0, 2.0, 0.0, 0.0), T)  # w, x, y, z: x = 2, not normalised
    assert np.array_equal(t.getRotation(), np.diag([1.0, -7.0, -7.0]))
    t = ostrel.Transform3s(2 * np.eye(3), T)
    assert np.array_equal(t.getRotation(), 2 * np.eye(3))
    assert np.array_equal(t.transform(np.ones(3)), 2 * np.ones(3) + T)


def test_accessors_return_copies():
    t = ostrel.Transform3s(rotation_z(0.1), T)
    t.getTranslation()[0] = 99.0
    t.getRotation()[0, 0] = 99.0
    assert t.getTranslation()[0] == 0.5
    assert t.getRotation()[0, 0] == np.cos(0.1)


def test_setters():
    t = ostrel.Transform3s()
    assert t.isIdentity() and t.isIdentity(prec=0.0)
    t.setTranslation(T)
    t.setRotation(rotation_z(0.2))
    assert np.array_equal(t.getTranslation(), T) and np.array_equal(t.getRotation(), rotation_z(0.2))
    t.setTransform(ostrel.Quaternion(1.0, 0.0, 0.0, 0.0), np.zeros(3))
    assert t.isIdentity()
    t.setTransform(rotation_z(0.4), T)
    t.setQuatRotation(ostrel.Quaternion(rotation_z(0.7)))
    assert np.allclose(t.getRotation(), rotation_z(0.7))
    assert np.allclose(t.getQuatRotation().matrix(), rotation_z(0.7))
    t.setIdentity()
    assert t == ostrel.Transform3s.Identity() == t.Identity()
    t.setRandom()
    assert not t.isIdentity()
    assert isinstance(ostrel.Transform3s.Random(), ostrel.Transform3s)


def test_products_and_inverses():
    a, b = ostrel.Transform3s.Random(), ostrel.Transform3s.Random()
    p = np.array([0.3, 0.2, -0.1])
    a_before = ostrel.Transform3s(a)
    ab = a * b
    assert a == a_before and ab is not a
    assert np.allclose(ab.transform(p), a.transform(b.transform(p)))
    assert np.allclose(a.inverseTimes(b).transform(p), a.inverse().transform(b.transform(p)))
    alias = a
    a *= b
    assert a is alias and a == ab
    assert (a != ab) is False and (a != b) is (not (a == b))

    t = ostrel.Transform3s(rotation_z(0.5), T)
    u = t.inverseInPlace()
    assert u is not t and u == t
    assert np.allclose(t.transform(T), np.zeros(3))
    del t
    assert np.allclose(u.getRotation(), rotation_z(-0.5))


def test_wrong_arguments_are_refused(argument_error):
    with argument_error():
        ostrel.Transform3s([1.0, 2.0, 3.0])
    with argument_error():
        ostrel.Transform3s(np.eye(3), np.eye(3), T)
    with argument_error():
        ostrel.Transform3s(np.eye(2))
