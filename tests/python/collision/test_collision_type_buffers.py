"""Collision-library shapes, BVH models and height fields through the dynamics module's binary buffers, and
the conversions between SE3 and Transform3s."""
import numpy as np
import pytest

import velkor
import dornquib
from archive_objects import OBJECTS

# The types with buffer functions in the dynamics module's submodule (Convex and Ellipsoid have none there).
BUFFERED = [(name, make, same) for name, make, same in OBJECTS
            if name not in ("Transform3s", "AABB", "Convex", "Ellipsoid")]
IDS = [name for name, _, _ in BUFFERED]
S = velkor.serialization


def fresh(obj):
    name = type(obj).__name__
    if name.startswith("HeightField"):
        return type(obj)(1.0, 1.0, np.zeros((2, 2)), 0.0)
    if name == "TriangleP":
        return type(obj)(np.zeros(3), np.zeros(3), np.zeros(3))
    if name in ("Halfspace", "Plane"):
        return type(obj)(np.array([0.0, 0.0, 1.0]), 0.0)
    return type(obj)()


@pytest.mark.parametrize("name,make,same", BUFFERED, ids=IDS)
def test_round_trip_through_both_buffers(name, make, same):
    obj = make()
    stream = S.StreamBuffer()
    S.saveToBinary(obj, stream)
    S.saveToBinary(object=obj, stream_buffer=stream)  # two archives, one after the other
    for _ in range(2):
        target = fresh(obj)
        S.loadFromBinary(target, stream)
        assert same(target, obj), name
    assert stream.size() == 0
    static = S.StaticBuffer(1 << 20)
    S.saveToBinary(obj, static_buffer=static)
    for _ in range(2):  # a static buffer is read from its first byte every time
        target = fresh(obj)
        S.loadFromBinary(target, static)
        assert same(target, obj), name


@pytest.mark.parametrize("name,make,same", BUFFERED, ids=IDS)
def test_short_buffers_raise_and_leave_the_object(name, make, same):
    obj = make()
    stream = S.StreamBuffer()
    S.saveToBinary(obj, stream)
    n = stream.size()
    static = S.StaticBuffer(n)
    S.saveToBinary(obj, static)
    with pytest.raises(RuntimeError, match="^write area exhausted"):
        S.saveToBinary(obj, static.reserve(n - 1) or static)
    with pytest.raises(RuntimeError, match="no read access"):
        S.loadFromBinary(fresh(obj), S.StaticBuffer(0))
    for cut in sorted({1, 20, 45, n // 2, n - 1}):
        static.reserve(cut)  # the archive cut short: the first `cut` bytes only
        target = fresh(obj)
        with pytest.raises(RuntimeError):
            S.loadFromBinary(target, static)
        assert same(target, fresh(obj)), (name, cut)
    static.reserve(n)
    target = fresh(obj)
    S.loadFromBinary(target, static)
    assert same(target, obj)


def test_transform_conversions():
    M = velkor.SE3.Random()
    box = dornquib.Box(1.0, 1.0, 1.0)
    obj = dornquib.CollisionObject(box, M)  # an SE3 where a Transform3s is expected
    assert np.allclose(obj.getRotation(), M.rotation) and np.allclose(obj.getTranslation(), M.translation)
    tf = dornquib.Transform3s(M.rotation, M.translation)
    assert M.isApprox(velkor.SE3.Identity() * velkor.SE3(tf))  # a Transform3s where an SE3 is expected
    assert (M.inverse() * tf).isIdentity()
