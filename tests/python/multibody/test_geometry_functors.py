"""The functor classes over two geometry objects and their vector classes."""
import gc
import pickle

import numpy as np
import pytest

import velkor
from velkor import SE3, GeometryObject
import dornquib


def sphere_object(name, radius):
    return GeometryObject(name, 0, SE3.Identity(), dornquib.Sphere(radius))


def apart(distance):
    return SE3.Identity(), SE3(np.eye(3), np.array([distance, 0.0, 0.0]))


@pytest.mark.parametrize("tf", [lambda M: M, lambda M: dornquib.Transform3s(M.rotation, M.translation)])
def test_functors_equal_the_narrow_phase(tf):
    go1, go2 = sphere_object("a", 0.5), sphere_object("b", 0.25)
    collision, distance = velkor.ComputeCollision(go1, go2), velkor.ComputeDistance(go1, go2)
    for gap, colliding in [(0.7, True), (0.8, False), (2.0, False)]:
        M1, M2 = apart(gap)
        result = dornquib.CollisionResult()
        count = collision.run(tf(M1), tf(M2), dornquib.CollisionRequest(), result)
        assert isinstance(count, int) and (count > 0) == colliding == result.isCollision()
        d = distance.run(tf(M1), tf(M2), dornquib.DistanceRequest(), dornquib.DistanceResult())
        assert isinstance(d, float) and d == pytest.approx(gap - 0.75, abs=1e-9)


def test_functors_follow_a_replaced_geometry_and_hand_out_copies():
    go1, go2 = sphere_object("a", 0.5), sphere_object("b", 0.25)
    f = velkor.ComputeDistance(go1, go2)
    M1, M2 = apart(2.0)
    go1.geometry = dornquib.Box(2.0, 2.0, 2.0)  # replaced after the functor was built: half side 1
    assert f.run(M1, M2, dornquib.DistanceRequest(), dornquib.DistanceResult()) == pytest.approx(0.75, abs=1e-9)
    copy = f.getGeometryObject1()
    assert copy == go1
    copy.name = "changed"
    assert f.getGeometryObject1().name == "a"


def test_functors_keep_their_objects_alive():
    f = velkor.ComputeCollision(sphere_object("a", 0.5), sphere_object("b", 0.5))
    gc.collect()
    M1, M2 = apart(0.9)
    assert f.run(M1, M2, dornquib.CollisionRequest(), dornquib.CollisionResult()) > 0
    assert f.getGeometryObject2().name == "b"
    # An element of a vector (whose storage may move) is copied: the functor outlives the vector's changes.
    objects = velkor.StdVec_GeometryObject()
    objects.append(sphere_object("c", 0.5))
    g = velkor.ComputeCollision(objects[0], sphere_object("d", 0.5))
    for k in range(50):
        objects.append(sphere_object("e%d" % k, 1.0))
    del objects
    gc.collect()
    assert g.getGeometryObject1().name == "c"
    assert g.run(M1, M2, dornquib.CollisionRequest(), dornquib.CollisionResult()) > 0


def test_functor_refusals_and_print(capfd):
    go = sphere_object("a", 0.5)
    for bad in (None, 3, dornquib.Sphere(1.0)):
        with pytest.raises(TypeError):
            velkor.ComputeCollision(go, bad)
    f = velkor.ComputeCollision(go, go)
    assert not isinstance(f, dornquib.ComputeCollision)
    with pytest.raises(TypeError):
        f.run(SE3.Identity(), SE3.Identity(), dornquib.DistanceRequest(), dornquib.DistanceResult())
    f.print()
    lines = capfd.readouterr().out.splitlines()
    assert len(lines) == 2 and lines[0].startswith("address #1: ") and lines[1].startswith("address #2: ")
    assert lines[0][len("address #1: "):] == lines[1][len("address #2: "):]


def test_geometry_data_functor_vectors():
    model = velkor.buildSampleModelHumanoid()
    gm = velkor.buildSampleGeometryModelHumanoid(model)
    gm.addAllCollisionPairs()
    gd = gm.createData()
    functors = gd.collision_functors
    assert isinstance(functors, velkor.StdVec_ComputeCollision)
    assert len(functors) == len(gd.distance_functors) == len(gm.collisionPairs)
    for k in (0, len(gm.collisionPairs) - 1):
        pair = gm.collisionPairs[k]
        assert functors[k].getGeometryObject1() == gm.geometryObjects[pair.first]
        assert gd.distance_functors[k].getGeometryObject2() == gm.geometryObjects[pair.second]
    assert functors[0] in functors and functors[0] not in gd.distance_functors
    del gd
    gc.collect()
    assert functors[1].getGeometryObject1().name  # the vector keeps the data, hence the model, alive


def test_vector_classes():
    go1, go2 = sphere_object("a", 0.5), sphere_object("b", 0.5)
    f = velkor.ComputeCollision(go1, go2)
    d = velkor.ComputeDistance(go1, go2)
    v = velkor.StdVec_ComputeCollision(3, f)
    assert len(v) == 3 and f in v and v[-1].getGeometryObject2() == go2
    assert len(v[3:1]) == 0 and len(v[0:2]) == 2
    with pytest.raises(TypeError, match="Attempting to append an invalid type"):
        v.append(d)
    with pytest.raises(TypeError, match="Incompatible Data Type"):
        v.extend([f, 3])
    assert len(v) == 3 and 3 not in v and d not in v
    with pytest.raises(TypeError, match="Invalid assignment"):
        v[100] = 5
    with pytest.raises(IndexError, match="Index out of range"):
        v[3]
    del go1, go2, f
    gc.collect()
    M1, M2 = apart(0.9)
    assert all(g.run(M1, M2, dornquib.CollisionRequest(), dornquib.CollisionResult()) > 0 for g in v.tolist())
    empty = velkor.StdVec_ComputeDistance()
    assert len(pickle.loads(pickle.dumps(empty))) == 0
    with pytest.raises(RuntimeError, match='^Pickling of "velkor_pywrap_default.ComputeDistance" instances is not '
                                           'enabled'):
        pickle.dumps(velkor.StdVec_ComputeDistance([d]))


def test_collision_pair_index_is_readable():
    model = velkor.buildSampleModelHumanoid()
    gm = velkor.buildSampleGeometryModelHumanoid(model)
    gm.addAllCollisionPairs()
    gd = gm.createData()
    assert gd.collisionPairIndex == 0
    q = velkor.neutral(model)
    assert velkor.computeCollisions(model, model.createData(), gm, gd, q)
    first = next(k for k in range(len(gm.collisionPairs)) if gd.collisionResults[k].isCollision())
    assert gd.collisionPairIndex == first
    with pytest.raises(AttributeError):
        gd.collisionPairIndex = 3
