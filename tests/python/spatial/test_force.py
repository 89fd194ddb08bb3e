"""Force, and the behaviour that Force and Motion share (parts as arrays, arithmetic, comparisons, copies,
pickling), checked for both classes."""
import copy
import gc
import pickle

import numpy as np
import pytest

import velkor
from spatial_reference import force_action, force_cross, is_uniform_draw, motion_cross, rotation

SPATIAL_VECTORS = [velkor.Force, velkor.Motion]
needs_se3 = pytest.mark.skipif(not hasattr(velkor, "SE3"), reason="the SE3 class is not registered")
RNG = np.random.default_rng(7)
CASES = [(RNG.standard_normal(6), RNG.standard_normal(6)) for _ in range(5)]


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
def test_constructors_place_linear_then_angular(cls):
    x = np.arange(6.0)
    for v in (cls(x), cls(x[:3], x[3:]), cls(linear=x[:3], angular=x[3:]), cls(array=x), cls(cls(x)),
              cls(clone=cls(x))):
        assert np.array_equal(v.vector, x)
        assert np.array_equal(v.linear, x[:3]) and np.array_equal(v.angular, x[3:])
    assert np.array_equal(cls().vector, np.zeros(6))  # the default constructor zero-fills
    assert np.array_equal(cls(np.arange(6)).vector, x)  # integer arrays convert


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
@pytest.mark.parametrize("a, b", CASES)
def test_arithmetic(cls, a, b):
    x, y = cls(a), cls(b)
    cases = [
        (x + y, a + b), (x - y, a - b), (-x, -a), (x * 2.5, a * 2.5), (2.5 * x, a * 2.5), (x / 4.0, a * 0.25),
    ]
    for result, expected in cases:
        assert type(result) is cls
        assert np.allclose(result.vector, expected, rtol=0, atol=1e-14)
    alias = x
    x += y
    assert alias is x and np.allclose(alias.vector, a + b)
    x -= y
    assert np.allclose(x.vector, a)


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
def test_special_values(cls, argument_error):
    zero = cls.Zero()
    assert np.array_equal(zero.vector, np.zeros(6)) and zero.isZero()
    negated = -zero
    assert np.all(np.signbit(negated.vector)) and negated == zero and negated.isZero(0.0)
    divided = cls(np.array([1.0, -2.0, 0.0, 3.0, -0.5, 0.0])) / 0.0
    assert list(divided.vector[:2]) == [np.inf, -np.inf] and np.isnan(divided.vector[2])
    nan = cls(np.array([np.nan, 0, 0, 0, 0, 0]))
    assert not (nan == nan) and nan != nan and not nan.isZero(1e300)
    assert not nan.isApprox(nan)
    assert not (zero == 3) and zero != 3 and not (zero == "text")
    with pytest.raises(TypeError):
        zero + 1.0
    with pytest.raises(TypeError):
        zero * zero
    with argument_error():
        zero += 1.0


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
@pytest.mark.parametrize("a, b, prec, approx", [
    (np.zeros(6), np.zeros(6), 1e-12, True),
    (np.zeros(6), np.array([1e-100, 0, 0, 0, 0, 0]), 1.0, False),  # zero against non-zero, any precision
    (np.ones(6), np.ones(6) + 1e-13, 1e-12, True),
    (np.ones(6), np.ones(6) + 1e-9, 1e-12, False),
    (np.array([1, 1, 1, 0, 0, 0.0]), np.array([1, 1, 1, 0, 0, 1e-100]), 1e-12, False),
])
def test_is_approx(cls, a, b, prec, approx):
    assert cls(a).isApprox(cls(b), prec) is approx
    assert cls(b).isApprox(other=cls(a), prec=prec) is approx


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
@pytest.mark.parametrize("values, prec, zero", [
    (np.full(6, 1e-12), 1e-12, True), (np.full(6, 2e-12), 1e-12, False), (np.zeros(6), 0.0, True),
    (np.zeros(6), -1.0, False), (np.array([0, 0, 0, 0, 0, 1e-30]), 0.0, False),
])
def test_is_zero(cls, values, prec, zero):
    assert cls(values).isZero(prec) is zero


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
def test_parts_are_views_that_keep_the_instance_alive(cls):
    v = cls(np.arange(6.0))
    lin, ang, vec, np_, arr = v.linear, v.angular, v.vector, v.np, np.asarray(v)
    lin[0], ang[2], vec[1] = 10.0, 20.0, 30.0
    np_[4] = 40.0
    assert list(v.vector) == [10.0, 30.0, 2.0, 3.0, 40.0, 20.0]
    assert arr[0] == 10.0 and not arr.flags.writeable and not v.__array__(None, None).flags.writeable
    assert v.__array__(dtype=float, copy=True).base is v
    with pytest.raises(ValueError):
        arr[0] = 1.0
    del v
    gc.collect()
    assert list(vec) == [10.0, 30.0, 2.0, 3.0, 40.0, 20.0] and list(lin) == [10.0, 30.0, 2.0]
    # Every holder keeps the six coefficients on a 16-byte boundary (the arithmetic loads them in pairs).
    assert all(cls.Random().vector.ctypes.data % 16 == 0 for _ in range(20))
    held = cls(clone=cls(np.arange(6.0)))  # made by the cast constructor: owns a separate copy
    assert held.vector.ctypes.data % 16 == 0
    held.linear[0] = 7.0
    assert held.vector[0] == 7.0 and held.angular.base is held


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
def test_setters_and_copies_without_shared_memory(cls):
    v = cls.Zero()
    v.linear, v.angular = np.array([1.0, 2, 3]), np.array([4.0, 5, 6])
    assert list(v.vector) == [1, 2, 3, 4, 5, 6]
    v.vector = np.arange(6.0) * 2
    assert list(v.vector) == [0, 2, 4, 6, 8, 10]
    velkor.sharedMemory(False)
    for part in (v.linear, v.angular, v.vector, v.np, np.asarray(v)):
        part[0] = -1.0
    assert list(v.vector) == [0, 2, 4, 6, 8, 10]


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
def test_parts_of_an_element_proxy_write_through_until_the_storage_moves(cls):
    vector = getattr(velkor, "StdVec_" + cls.__name__)([cls(np.arange(6.0))])
    element = vector[0]
    lin, whole = element.linear, vector[0].vector
    lin[0] = 99.0
    whole[5] = -4.0
    assert vector[0].linear[0] == 99.0 and vector[0].angular[2] == -4.0
    for i in range(100):
        vector.append(cls.Zero())  # the storage moves: the views keep the old storage and become read-only
    assert not lin.flags.writeable and lin[0] == 99.0
    with pytest.raises(ValueError, match="read-only"):
        lin[0] = 1.0
    element.linear = np.array([5.0, 5.0, 5.0])  # setters reach the element
    assert list(vector[0].linear) == [5.0, 5.0, 5.0]
    element.linear[1] = 6.0  # so do new views
    assert list(vector[0].linear) == [5.0, 6.0, 5.0]


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
def test_copies_pickling_and_text(cls):
    v = cls(np.array([1.0, 2, 3, 0.5, -1.25, 10]))
    for other in (v.copy(), v.__copy__(), v.__deepcopy__({}), copy.copy(v), copy.deepcopy(v), v.cast(), cls(v),
                  pickle.loads(pickle.dumps(v))):
        assert type(other) is cls and other == v and other is not v
        other.setZero()
        assert v.linear[0] == 1.0
    with pytest.raises(TypeError):
        v.__deepcopy__([])
    args = v.__getinitargs__()
    assert len(args) == 2 and list(args[0]) == [1, 2, 3] and args[0].base is None
    assert str(v) == repr(v)
    special = cls(np.array([np.inf, -np.inf, np.nan, -0.0, 0, 1]))
    back = pickle.loads(pickle.dumps(special))
    assert np.array_equal(back.vector, special.vector, equal_nan=True)
    docs = [line.strip() for line in cls.__init__.__doc__.splitlines() if "Copy constructor from" in line]
    name = f"{cls.__module__}.{cls.__name__}"
    assert docs == [f"Copy constructor from {name} -> {name}"] * 2


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
def test_random_draws(cls):
    for v in (cls.Random(), cls.Random()):
        assert all(is_uniform_draw(x) for x in v.vector)
    v = cls.Zero()
    v.setRandom()
    assert all(is_uniform_draw(x) for x in v.vector) and not v.isZero()


@pytest.mark.parametrize("cls", SPATIAL_VECTORS)
def test_arguments_that_do_not_convert(cls, argument_error):
    for args in ((np.zeros(5),), ([0.0] * 6,), (np.zeros((1, 6)),), (np.zeros(3),), ("text",)):
        with argument_error():
            cls(*args)
    v = cls.Zero()
    with argument_error():
        v.linear = np.zeros(4)
    assert v.isZero()


def test_text():
    f = velkor.Force(np.array([1.0, 2, 3]), np.array([0.5, -1.25, 10]))
    assert str(f) == "  f = 1 2 3\ntau =   0.5 -1.25    10\n"


@pytest.mark.parametrize("a, b", CASES)
def test_dot_and_cross_with_a_motion(a, b):
    f, m = velkor.Force(a), velkor.Motion(b)
    assert f.dot(m) == pytest.approx(a @ b, abs=1e-14)
    assert f.dot(m=m) == m.dot(f)
    assert np.allclose((m ^ f).vector, force_cross(b) @ a, atol=1e-14)
    assert np.allclose(m.cross(f).vector, force_cross(b) @ a, atol=1e-14)


def test_dot_takes_only_a_motion(argument_error):
    with argument_error():
        velkor.Force.Zero().dot(velkor.Force.Zero())


@needs_se3
@pytest.mark.parametrize("a, b", CASES)
def test_dual_action_of_a_placement(a, b):
    R, p = rotation(np.random.default_rng(int(abs(b[0]) * 1e6))), b[:3]
    M = velkor.SE3(R, p)
    f = velkor.Force(a)
    acted = f.se3Action(M)
    assert type(acted) is velkor.Force
    assert np.allclose(acted.vector, force_action(R, p) @ a, atol=1e-13)
    assert np.allclose(f.se3ActionInverse(M).vector, np.linalg.solve(force_action(R, p), a), atol=1e-12)
    assert acted.se3ActionInverse(M=M).isApprox(f, 1e-12)
    assert f.se3Action(velkor.SE3.Identity()) == f


def test_docstrings():
    F = velkor.Force
    assert F.__doc__.startswith("Force vectors, in se3* == F^6.\n\nSupported operations ...")
    assert "Init from a vector 6 [force,torque]" in F.__init__.__doc__
    assert "Returns the result of the dual action of M on *this." in F.se3Action.__doc__
    assert "Returns true if *this is approximately equal to the zero Force" in F.isZero.__doc__
    assert "Returns a random Force." in F.Random.__doc__
    assert "Dot product between *this and a Motion m." in F.dot.__doc__
