"""Octrees in collision and distance queries, checked against their occupied cells taken one by one as boxes."""
import numpy as np
import pytest

import ostrel_pywrap as col


def rotation(rng):
    q = rng.normal(size=4)
    w, x, y, z = q / np.linalg.norm(q)
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
                     [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
                     [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]])


def box_mesh(hx, hy, hz):
    corners = [np.array([hx if i & 1 else -hx, hy if i & 2 else -hy, hz if i & 4 else -hz]) for i in range(8)]
    mesh = col.BVHModelOBBRSS()
    mesh.beginModel(12, 8)
    for f in ((0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)):
        mesh.addTriangle(corners[f[0]], corners[f[1]], corners[f[2]])
        mesh.addTriangle(corners[f[0]], corners[f[2]], corners[f[3]])
    mesh.endModel()
    return mesh


def cells(tree, tf):
    """The occupied cells of a placed octree as placed boxes."""
    for b in tree.toBoxes():
        yield col.Box(b[3], b[3], b[3]), col.Transform3s(tf.getRotation(), tf.transform(b[:3]))


def one_by_one(tree, tf1, other, tf2, request):
    contacts, nearest = 0, np.inf
    for box, tf in cells(tree, tf1):
        contacts += col.collide(box, tf, other, tf2, request, col.CollisionResult())
        nearest = min(nearest, col.distance(box, tf, other, tf2, col.DistanceRequest(), col.DistanceResult()))
    return contacts, nearest


OTHERS = {
    "sphere": lambda: col.Sphere(0.15),
    "capsule": lambda: col.Capsule(0.1, 0.4),
    "cylinder": lambda: col.Cylinder(0.1, 0.3),
    "box": lambda: col.Box(0.3, 0.2, 0.25),
    "halfspace": lambda: col.Halfspace(np.array([0.0, 0.6, 0.8]), -0.3),
    "mesh": lambda: box_mesh(0.15, 0.1, 0.2),
}


@pytest.mark.parametrize("name", sorted(OTHERS))
def test_octree_against_each_kind_matches_its_cells(name):
    rng = np.random.default_rng(len(name))
    tree = col.makeOctree(rng.uniform(-0.3, 0.3, size=(150, 3)), 0.1)
    other = OTHERS[name]()
    request = col.CollisionRequest()
    request.num_max_contacts = 10000
    request.security_margin = 0.01
    outcomes = set()
    for k in range(8):
        tf1 = col.Transform3s(rotation(rng), rng.uniform(-0.05, 0.05, 3))
        direction = rng.normal(size=3)
        tf2 = col.Transform3s(rotation(rng), direction / np.linalg.norm(direction) * (0.15 + 0.1 * k))
        contacts, nearest = one_by_one(tree, tf1, other, tf2, request)
        outcomes.add(contacts > 0)
        forward, backward = col.CollisionResult(), col.CollisionResult()
        assert col.collide(tree, tf1, other, tf2, request, forward) == contacts == forward.numContacts(), k
        assert col.collide(other, tf2, tree, tf1, request, backward) == contacts, k
        if contacts:
            assert forward.getContact(0).o1 is tree and backward.getContact(0).o2 is tree
        d1, d2 = col.DistanceResult(), col.DistanceResult()
        assert col.distance(tree, tf1, other, tf2, col.DistanceRequest(), d1) == pytest.approx(nearest, abs=1e-6)
        assert col.distance(other, tf2, tree, tf1, col.DistanceRequest(), d2) == pytest.approx(nearest, abs=1e-6)
        assert d1.o1 is tree and d2.o2 is tree
        assert np.allclose(d1.getNearestPoint2() - d1.getNearestPoint1(), d1.min_distance * d1.normal, atol=1e-6)
    assert outcomes == {True, False}  # the placements cover both


def test_thresholds_objects_and_the_broad_phase():
    rng = np.random.default_rng(4)
    # 30 cells of one point each, and one cell of two points: that one is more certain than the others.
    grid = np.array(np.unravel_index(rng.choice(1000, 30, replace=False), (10, 10, 10))).T
    points = np.vstack([grid * 0.1 - 0.45, np.array([[0.61, 0.01, 0.01], [0.62, 0.02, 0.02]])])
    tree = col.makeOctree(points, 0.1)
    sphere = col.Sphere(0.05)
    near_double = col.Transform3s(np.eye(3), np.array([0.65, 0.05, 0.05]))
    request = col.CollisionRequest()
    assert col.collide(tree, col.Transform3s(), sphere, near_double, request, col.CollisionResult()) == 1
    tree.setOccupancyThres(0.99)  # no cell is that certain: nothing collides, nothing is near
    assert len(tree.toBoxes()) == 0
    assert col.collide(tree, col.Transform3s(), sphere, near_double, request, col.CollisionResult()) == 0
    assert col.distance(tree, col.Transform3s(), sphere, near_double, col.DistanceRequest(),
                        col.DistanceResult()) == np.inf
    tree.setOccupancyThres(0.8)  # only the cell with two points counts
    assert [b[:3].round(2).tolist() for b in tree.toBoxes()] == [[0.65, 0.05, 0.05]]
    far = col.Transform3s(np.eye(3), np.array([0.65, 0.05, 0.5]))
    assert col.distance(tree, col.Transform3s(), sphere, far, col.DistanceRequest(),
                        col.DistanceResult()) == pytest.approx(0.5 - 0.1 - 0.05)
    tree.setOccupancyThres(0.5)

    # Through collision objects and a broad-phase manager: the octree's object pairs with the sphere it
    # touches, and the octree is the nearest object to the last sphere (its cell ends at x = 0.7).
    octree_object = col.CollisionObject(tree)
    spheres = [col.CollisionObject(col.Sphere(0.05), col.Transform3s(np.eye(3), np.array(centre)))
               for centre in ((0.62, 0.05, 0.05), (0.05, 0.05, 1.5), (1.0, 0.05, 0.05))]
    touching = [col.collide(octree_object, s, request, col.CollisionResult()) for s in spheres]
    assert touching == [1, 0, 0]
    manager = col.DynamicAABBTreeCollisionManager()
    manager.registerObjects([octree_object] + spheres)
    manager.setup()
    collect = col.CollisionCallBackCollect(10)
    manager.collide(octree_object, collect)
    assert collect.numCollisionPairs() == 1 and collect.exist(octree_object, spheres[0])
    closest = col.DistanceCallBackDefault()
    manager.distance(spheres[2], closest)
    expected = col.distance(spheres[2], octree_object, col.DistanceRequest(), col.DistanceResult())
    assert closest.data.result.min_distance == pytest.approx(expected) == pytest.approx(0.25)


def test_placements_that_are_not_finite_raise():
    tree = col.makeOctree(np.random.default_rng(1).uniform(-0.3, 0.3, size=(100, 3)), 0.05)
    bad = col.Transform3s(np.eye(3), np.array([np.nan, 0.0, 0.0]))
    result = col.CollisionResult()
    with pytest.raises(ValueError, match="not finite"):
        col.collide(tree, col.Transform3s(), col.Sphere(0.1), bad, col.CollisionRequest(), result)
    assert result.numContacts() == 0
    with pytest.raises(ValueError, match="not finite"):
        col.distance(col.Sphere(0.1), bad, tree, col.Transform3s(), col.DistanceRequest(), col.DistanceResult())
