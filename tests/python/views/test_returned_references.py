"""A reference that a call hands out to its argument, or into the object it refers to, finds its value where
that value is now: after the storage it was read from moves (an element of a vector that grows) or a new
__init__ frees the value it was read through, it reaches the value in its new place, never freed memory.
Likewise the geometry functors copied out of a geometry data keep the geometry model they index alive."""
import gc
import pathlib
import weakref

import numpy as np
import pytest

import ostrel_pywrap as col
import velkor as vk

SDF = pathlib.Path(__file__).resolve().parents[3] / "models" / "arm" / "arm.sdf"


def mesh(scale):
    bvh = col.BVHModelOBBRSS()
    bvh.beginModel(2, 4)
    bvh.addVertices(np.array([[0.0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]]) * scale)
    bvh.addTriangles(np.array([[0, 1, 2], [0, 1, 3]]))
    bvh.endModel()
    bvh.computeLocalAABB()
    return bvh


def polytope(scale):
    points = col.StdVec_Vec3s()
    for p in [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]:
        points.append(np.array(p, float) * scale)
    triangles = col.StdVec_Triangle()
    for f in [(0, 1, 2), (0, 1, 3), (0, 2, 3), (1, 2, 3)]:
        triangles.append(col.Triangle(*f))
    convex = col.Convex(points, triangles)
    convex.computeLocalAABB()
    return convex


def height_field(size):
    field = col.HeightFieldOBBRSS(size, size, np.full((5, 5), 0.5), 0.0)
    field.computeLocalAABB()
    return field


def churn():
    """Allocations that take the memory a freed value leaves."""
    return ([mesh(3.0) for _ in range(20)], [np.random.rand(40) for _ in range(400)],
            [vk.JointModelComposite(vk.JointModelRX(), vk.SE3.Identity()) for _ in range(30)])


# (what, the geometry, its value after a new __init__): the box that expand returns on the geometry's
# aabb_local is the geometry's box, read through the geometry.
GEOMETRIES = [
    ("mesh", lambda: mesh(1.0), lambda g: g.__init__(mesh(2.0))),
    ("polytope", lambda: polytope(1.0), lambda g: g.__init__(polytope(2.0))),
    ("height field", lambda: height_field(1.0), lambda g: g.__init__(height_field(2.0))),
]
EXPANDS = [("a margin", lambda box: box.expand(0.0)), ("a vector", lambda box: box.expand(np.zeros(3)))]


@pytest.mark.parametrize("form, expand", EXPANDS, ids=[e[0] for e in EXPANDS])
@pytest.mark.parametrize("name, make, init", GEOMETRIES, ids=[g[0] for g in GEOMETRIES])
def test_the_box_that_expand_returns_follows_the_geometry_across_a_new_init(name, make, init, form, expand):
    geometry = make()
    box = expand(geometry.aabb_local)
    init(geometry)
    kept = churn()
    assert np.array_equal(box.max_, geometry.aabb_local.max_), name
    box.max_ = np.full(3, 9.0)
    assert np.array_equal(geometry.aabb_local.max_, np.full(3, 9.0)), name
    assert box.id() == geometry.aabb_local.id() and kept


def patches():
    v = col.StdVec_ContactPatch()
    v.append(col.ContactPatch())
    return v


def composite_model():
    m = vk.Model()
    m.addJoint(0, vk.JointModelComposite(vk.JointModelRX(), vk.SE3.Identity()), vk.SE3.Identity(), "c")
    return m


def sphere_pair():
    gm = vk.GeometryModel()
    gm.addGeometryObject(vk.GeometryObject("a", 0, vk.SE3.Identity(), col.Sphere(0.25)))
    gm.addGeometryObject(vk.GeometryObject("b", 0, vk.SE3(np.eye(3), np.array([1.0, 0, 0])), col.Sphere(0.25)))
    gm.addCollisionPair(vk.CollisionPair(0, 1))
    return gm


def two_spheres():
    gm = sphere_pair()
    gd = vk.GeometryData(gm)
    vk.updateGeometryPlacements(vk.Model(), vk.Data(vk.Model()), gm, gd, np.zeros(0))
    return gm, gd


def sdf_into_element():
    model, _ = vk.buildModelFromSdf(str(SDF), "base")
    models = vk.StdVec_GeometryModel()
    models.append(vk.GeometryModel())
    return models, vk.buildGeomFromSdf(model, str(SDF), vk.GeometryType.COLLISION, models[0], "")


def distance_entry():
    gm, gd = two_spheres()
    return (gm, gd), vk.computeDistance(gm, gd, 0)


# (what, make: (holder, the reference returned), move: the holder's storage moves, check(holder, reference)).
MOVES = [
    ("inverseInPlace of a patch's frame in a vector that grows",
     lambda: (lambda v: (v, v[0].tf.inverseInPlace()))(patches()),
     lambda v: [v.append(col.ContactPatch()) for _ in range(64)],
     lambda v, t: (t.setTranslation(np.array([1.0, 2.0, 3.0])),
                   np.array_equal(v[0].tf.getTranslation(), [1.0, 2.0, 3.0]))[1]),
    ("addJoint of a composite in a model whose joints move",
     lambda: (lambda m: (m, m.joints[1].extract().addJoint(vk.JointModelRY())))(composite_model()),
     lambda m: m.addJoint(0, vk.JointModelRX(), vk.SE3.Identity(), "x"),
     lambda m, c: (m.joints[1].extract().addJoint(vk.JointModelRZ()), c.njoints == 3)[1]),
    ("a geometry model read from SDF into an element of a vector that grows", sdf_into_element,
     lambda v: [v.append(vk.GeometryModel()) for _ in range(64)],
     lambda v, gm: (v[0].addGeometryObject(vk.GeometryObject("extra", 0, vk.SE3.Identity(), col.Sphere(0.1))),
                    gm.ngeoms == v[0].ngeoms and gm.geometryObjects[gm.ngeoms - 1].name == "extra")[1]),
    ("computeDistance's entry when the data's results move", distance_entry,
     lambda o: [o[1].distanceResults.append(col.DistanceResult()) for _ in range(64)],
     lambda o, r: (setattr(o[1].distanceResults[0], "min_distance", 7.0), r.min_distance == 7.0)[1]),
]


@pytest.mark.parametrize("name, make, move, check", MOVES, ids=[m[0] for m in MOVES])
def test_a_returned_reference_follows_its_value_when_the_storage_moves(name, make, move, check):
    holder, reference = make()
    move(holder)
    kept = churn()
    assert check(holder, reference), name
    assert kept


def test_the_distance_entry_goes_on_with_the_old_data_across_a_new_init():
    gm, gd = two_spheres()
    entry = vk.computeDistance(gm, gd, 0)
    gd.__init__(vk.GeometryModel())
    kept = churn()
    assert entry.min_distance == pytest.approx(0.5) and len(gd.distanceResults) == 0 and kept


FUNCTOR_COPIES = [
    ("a slice", lambda gd: gd.collision_functors[0:1]),
    ("an append", lambda gd: (lambda v: (v.append(gd.collision_functors[0]), v)[1])(vk.StdVec_ComputeCollision())),
    ("deep items", lambda gd: gd.distance_functors.tolist(True)),
]


@pytest.mark.parametrize("name, copy", FUNCTOR_COPIES, ids=[c[0] for c in FUNCTOR_COPIES])
@pytest.mark.parametrize("build", ["GeometryData", "createData"])
def test_functors_copied_out_of_a_data_keep_its_geometry_model(name, copy, build):
    gm = sphere_pair()
    gd = vk.GeometryData(gm) if build == "GeometryData" else gm.createData()
    functors, watch = copy(gd), weakref.ref(gm)
    del gm, gd
    kept = churn()
    gc.collect()
    assert watch() is not None, name
    assert functors[0].getGeometryObject1().name == "a" and functors[0].getGeometryObject2().name == "b", name
    del functors
    gc.collect()
    assert watch() is None and kept, name
