"""CollisionObject: placement, world box, geometry ownership."""
import gc
import sys
import weakref

import numpy as np
import pytest

import ostrel_pywrap as col


def rotation_z(angle):
    c, s = np.cos(angle), np.sin(angle)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1.0]])


def test_world_box_holds_the_placed_geometry():
    box = col.Box(2.0, 4.0, 6.0)
    R, T = rotation_z(0.3), np.array([1.0, -2.0, 0.5])
    for obj in (col.CollisionObject(box, R, T), col.CollisionObject(box, R, T, True),
                col.CollisionObject(box, col.Transform3s(R, T))):
        world = obj.getAABB()
        for corner in np.array(np.meshgrid([-1, 1], [-2, 2], [-3, 3])).reshape(3, -1).T:
            assert world.contain(R @ corner + T)
        assert world.max_[2] == pytest.approx(3.5)
    obj = col.CollisionObject(box)
    assert obj.isIdentityTransform() and obj.getObjectType() == col.OBJECT_TYPE.OT_GEOM
    assert obj.getNodeType() == col.NODE_TYPE.GEOM_BOX
    box_view, tf = obj.getAABB(), obj.getTransform()
    obj.setTranslation(np.array([10.0, 0, 0]))
    obj.computeAABB()
    assert box_view.min_[0] == pytest.approx(9.0) and np.array_equal(tf.getTranslation(), np.zeros(3))
    obj.setIdentityTransform()
    assert obj.isIdentityTransform()


def test_unbounded_and_empty_geometries():
    plane = col.CollisionObject(col.Plane(np.array([0.0, 0, 1]), 0.5), rotation_z(0.3), np.ones(3))
    box = plane.getAABB()
    assert not np.isnan(box.min_).any() and not np.isnan(box.max_).any()
    assert box.min_[2] == box.max_[2] == pytest.approx(1.5) and box.max_[0] > 1e300
    empty = col.CollisionObject(col.Convex()).getAABB()
    assert (empty.min_ > empty.max_).all() and not empty.contain(np.zeros(3))


def test_arguments():
    with pytest.raises(TypeError):
        col.CollisionObject(col.Sphere(1.0), compute_local_aabb=True)
    with pytest.raises(ValueError):
        col.CollisionObject(None)
    obj = col.CollisionObject(col.Sphere(1.0))
    with pytest.raises(TypeError):
        obj.setCollisionGeometry(col.Sphere(2.0))
    with pytest.raises(ValueError):
        obj.setCollisionGeometry(None, True)


def test_geometry_identity_and_lifetime():
    sphere = col.Sphere(1.0)
    obj = col.CollisionObject(sphere)
    assert obj.collisionGeometry() is sphere
    ref = weakref.ref(sphere)
    del sphere
    gc.collect()
    assert ref() is not None  # held by the object
    obj.setCollisionGeometry(col.Box(1.0, 1.0, 1.0), True)
    gc.collect()
    assert ref() is None  # replaced: no longer kept alive
    assert isinstance(obj.collisionGeometry(), col.Box)
    kept = col.Sphere(2.0)
    before = sys.getrefcount(kept)
    for _ in range(100):
        obj.setCollisionGeometry(kept, True)
    assert sys.getrefcount(kept) == before + 1
    # A BVH model placed in the world.
    model = col.BVHModelOBBRSS()
    model.beginModel(0, 0)
    model.addTriangle(np.zeros(3), np.array([1.0, 0, 0]), np.array([0, 1.0, 0]))
    model.endModel()
    obj.setCollisionGeometry(model, True)
    assert obj.getObjectType() == col.OBJECT_TYPE.OT_BVH and obj.collisionGeometry() is model
