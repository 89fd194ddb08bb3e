"""Primitive shapes, CollisionGeometry and computeMemoryFootprint."""
import gc
import math

import numpy as np
import pytest

import ostrel_pywrap as col
import velkor


def test_enums_have_their_values_and_module_attributes():
    assert int(col.NODE_TYPE.GEOM_ELLIPSOID) == 19 and col.GEOM_ELLIPSOID is col.NODE_TYPE.GEOM_ELLIPSOID
    assert int(col.HF_OBBRSS) == 21 and int(col.BV_KDOP24) == 8
    assert int(col.OT_HFIELD) == 4 and int(col.BVH_BUILD_STATE_REPLACE_BEGUN) == 5
    assert int(col.BVHModelType.BVH_MODEL_POINTCLOUD) == 2


def test_constructors_take_full_lengths():
    b = col.Box(1, 2, 3)
    assert b.halfSide.tolist() == [0.5, 1, 1.5]
    assert col.Box(np.array([2.0, 4, 6])).halfSide.tolist() == [1, 2, 3]
    for cls in (col.Capsule, col.Cone, col.Cylinder):
        s = cls(2.0, 3.0)
        assert (s.radius, s.halfLength) == (2.0, 1.5)
        s.halfLength = 3.0
        assert (s.radius, s.halfLength) == (2.0, 3.0)
        assert s.getSweptSphereRadius() == 0.0
        assert (cls().radius, cls().halfLength) == (0.0, 0.0)
    assert col.Sphere().radius == 0.0
    sp = col.Sphere(2.0)
    sp.radius = 3
    assert sp.radius == 3.0 and isinstance(sp.radius, float)


def test_keywords_and_wrong_kinds_are_refused(argument_error):
    with argument_error():
        col.Capsule(radius=1.0, lz=2.0)
    with argument_error():
        col.Capsule(col.Cone(1, 2))
    with argument_error():
        col.Ellipsoid(1.0, 2.0)
    with pytest.raises(RuntimeError):
        col.ShapeBase()
    with pytest.raises(RuntimeError):
        col.CollisionGeometry()
    b = col.Box(1, 2, 3)
    with argument_error():
        b.halfSide = np.zeros(4)
    assert b.halfSide.tolist() == [0.5, 1, 1.5]


def test_vector_fields_are_views_that_keep_the_shape_alive():
    b = col.Box(1, 2, 3)
    b.halfSide[0] = 5.0
    assert b.halfSide[0] == 5.0
    velkor.sharedMemory(False)
    b.halfSide[0] = 7.0
    assert b.halfSide[0] == 5.0
    velkor.sharedMemory(True)
    n = col.Plane(np.array([0.0, 0, 1]), 2.0).n
    t = col.TriangleP(np.zeros(3), np.array([1.0, 0, 0]), np.array([0.0, 1, 0])).a
    gc.collect()
    assert n.tolist() == [0, 0, 1] and t.tolist() == [0, 0, 0]
    p = col.Halfspace(0, 0, 1, 0)
    p.n = np.array([0.0, 0, 2])
    assert p.n.tolist() == [0, 0, 2] and p.d == 0
    p.d = 5.0
    assert p.n.tolist() == [0, 0, 2]
    e = col.Ellipsoid(1, 2, 3)
    e.radii[2] = 4
    assert e.radii.tolist() == [1, 2, 4]


def test_copies_and_clones_are_separate_objects_of_the_same_class():
    shapes = [col.Box(1, 2, 3), col.Sphere(1), col.Ellipsoid(1, 2, 3), col.Capsule(1, 2), col.Cone(1, 2),
              col.Cylinder(1, 2), col.Plane(0, 0, 1, 1), col.Halfspace(0, 1, 0, 2),
              col.TriangleP(np.zeros(3), np.ones(3), np.array([0.0, 1, 0]))]
    for s in shapes:
        s.setSweptSphereRadius(0.1)
        for other in (type(s)(s), s.clone()):
            assert type(other) is type(s) and other.id() != s.id()
            assert other == s and not (other != s)
            assert other.getSweptSphereRadius() == pytest.approx(0.1)
        c = s.clone()
        c.setSweptSphereRadius(0.2)
        assert s.getSweptSphereRadius() == pytest.approx(0.1) and c != s
    assert (col.Sphere(1) == 3) is False and (col.Sphere(1) != 3) is True


def test_mass_properties_and_types():
    r, l = 0.5, 2.0
    cases = [
        (col.Box(1, 2, 3), col.GEOM_BOX, 6.0, [0, 0, 0]),
        (col.Sphere(r), col.GEOM_SPHERE, 4 / 3 * math.pi * r**3, [0, 0, 0]),
        (col.Ellipsoid(1, 2, 3), col.GEOM_ELLIPSOID, 4 / 3 * math.pi * 6, [0, 0, 0]),
        (col.Capsule(r, l), col.GEOM_CAPSULE, math.pi * r * r * l + 4 / 3 * math.pi * r**3, [0, 0, 0]),
        (col.Cylinder(r, l), col.GEOM_CYLINDER, math.pi * r * r * l, [0, 0, 0]),
        (col.Cone(r, l), col.GEOM_CONE, math.pi * r * r * l / 3, [0, 0, -l / 4]),
    ]
    for shape, node, volume, com in cases:
        assert shape.getNodeType() == node and shape.getObjectType() == col.OT_GEOM
        assert shape.computeVolume() == pytest.approx(volume, rel=1e-12)
        assert shape.computeCOM() == pytest.approx(np.array(com))
        I, Ic = shape.computeMomentofInertia(), shape.computeMomentofInertiaRelatedToCOM()
        c = np.array(com)
        assert I == pytest.approx(Ic + volume * (c @ c * np.eye(3) - np.outer(c, c)))
    assert col.Box(2, 2, 2).computeMomentofInertia() == pytest.approx(np.eye(3) * 8 * 2 / 3 * 1)


def test_local_box_fields_refer_to_the_geometry():
    s = col.Capsule(1, 2)
    s.computeLocalAABB()
    box = s.aabb_local
    assert box.min_.tolist() == [-1, -1, -2] and box.max_.tolist() == [1, 1, 2]
    assert s.aabb_center.tolist() == [0, 0, 0] and s.aabb_radius == pytest.approx(math.sqrt(6))
    box.min_ = np.array([-5.0, -5, -5])
    assert s.aabb_local.min_.tolist() == [-5, -5, -5]
    del s
    gc.collect()
    assert box.max_.tolist() == [1, 1, 2]
    g = col.Sphere(1)
    g.aabb_center[1] = 3.0
    assert g.aabb_center[1] == 3.0
    g.cost_density = 0.5
    assert g.isUncertain() and not g.isFree() and not g.isOccupied()
    assert col.CollisionGeometry.isOccupied.__doc__.strip().endswith("Whether the object is completely occupied.")


def test_memory_footprint(argument_error):
    expected = [(col.Sphere(3), 136), (col.Ellipsoid(), 152), (col.Box(9, 9, 9), 152), (col.Capsule(1, 2), 144),
                (col.Cone(3, 4), 144), (col.Cylinder(), 144), (col.Plane(), 160), (col.Halfspace(), 160),
                (col.TriangleP(), 200)]
    for shape, size in expected:
        assert col.computeMemoryFootprint(shape) == size
    with argument_error():
        col.computeMemoryFootprint(col.Convex())


def test_classes_are_registered_once_per_process(run_python):
    result = run_python(
        """
        import warnings
        warnings.simplefilter("error")
        import velkor, ostrel_pywrap, dornquib
        assert dornquib.Box is ostrel_pywrap.Box
        assert issubclass(ostrel_pywrap.Box, ostrel_pywrap.CollisionGeometry)
        print("ok")
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ok"
