"""Broad-phase callbacks over a geometry model, driven by the collision module's managers and checked
against computeCollisions on the sample humanoid."""
import gc

import numpy as np
import pytest

import velkor
from velkor import SE3, GeometryObject, GeometryModel
import dornquib

NO_PAIR = 2**64 - 1


def humanoid():
    model = velkor.buildSampleModelHumanoid()
    gm = velkor.buildSampleGeometryModelHumanoid(model)
    gm.addAllCollisionPairs()
    gm.geometryObjects[5].disableCollision = True
    gd = gm.createData()
    for k in range(0, len(gm.collisionPairs), 7):
        gd.deactivateCollisionPair(k)
    return model, model.createData(), gm, gd


def collision_objects(gm, gd):
    return [velkor.CollisionObject(go.geometry, gd.oMg[i], i) for i, go in enumerate(gm.geometryObjects)]


def broad_phase_pass(manager_class, gm, gd, stop=False):
    objects = collision_objects(gm, gd)
    manager = manager_class()
    manager.registerObjects(objects)
    manager.setup()
    cb = velkor.CollisionCallBackDefault(gm, gd, stop)
    cb.init()
    manager.collide(cb)
    cb.done()
    return cb


@pytest.mark.parametrize("manager_class", [dornquib.DynamicAABBTreeCollisionManager, dornquib.NaiveCollisionManager])
def test_a_broad_phase_pass_equals_compute_collisions(manager_class):
    model, data, gm, gd = humanoid()
    reference = gm.createData()
    for k in range(len(gm.collisionPairs)):
        reference.activeCollisionPairs[k] = gd.activeCollisionPairs[k]
    np.random.seed(5)
    seen = set()
    for _ in range(6):
        q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
        expected = velkor.computeCollisions(model, data, gm, reference, q)
        velkor.updateGeometryPlacements(model, data, gm, gd, q)
        cb = broad_phase_pass(manager_class, gm, gd)
        assert cb.collision == expected
        colliding = [k for k in range(len(gm.collisionPairs)) if reference.collisionResults[k].isCollision()]
        for k in colliding:
            assert gd.collisionResults[k].isCollision()
        if expected:
            assert cb.collisionPairIndex in colliding and gd.collisionPairIndex == cb.collisionPairIndex
        assert len(colliding) <= cb.count <= len(gm.collisionPairs)
        seen.add(expected)
    assert seen == {True, False} or seen == {True}


def test_state_stop_flag_and_stored_requests():
    model, data, gm, gd = humanoid()
    reference = gm.createData()
    for d in (gd, reference):
        velkor.updateGeometryPlacements(model, data, gm, d, velkor.neutral(model))
    gd.collisionRequests[1].gjk_variant = dornquib.GJKVariant.PolyakAcceleration
    cb = velkor.CollisionCallBackDefault(gm, gd)
    assert (cb.collision, cb.accumulate, cb.count, cb.collisionPairIndex, cb.stopAtFirstCollision) == \
        (False, False, 0, NO_PAIR, False)
    before = gd.collisionPairIndex
    cb.done()
    assert gd.collisionPairIndex == before
    objects = collision_objects(gm, gd)
    hits = [k for k, p in enumerate(gm.collisionPairs)
            if gd.activeCollisionPairs[k] and 5 not in (p.first, p.second)
            and velkor.computeCollision(gm, reference, k)]
    assert hits
    first, second = hits[-1], hits[0]
    p = gm.collisionPairs[first]
    assert cb.collide(objects[p.first], objects[p.second]) is False  # stop flag off
    q = gm.collisionPairs[second]
    assert cb.collide(objects[q.first], objects[q.second]) is False
    assert cb.collision and cb.collisionPairIndex == first and cb.count == 2
    cb.stopAtFirstCollision = True
    assert cb.stop() and cb.collide(objects[q.first], objects[q.second]) is True
    cb.done()
    assert gd.collisionPairIndex == first
    assert gd.collisionRequests[1].gjk_variant == dornquib.GJKVariant.PolyakAcceleration
    cb.init()
    assert (cb.collision, cb.count, cb.collisionPairIndex) == (False, 0, NO_PAIR)


def test_pairs_that_are_not_tested():
    model, data, gm, gd = humanoid()
    objects = collision_objects(gm, gd)
    inactive = gm.collisionPairs[0]
    disabled = gm.collisionPairs[gm.findCollisionPair(velkor.CollisionPair(4, 5))]
    cb = velkor.CollisionCallBackDefault(gm, gd)
    for pair in (inactive, disabled):
        assert cb.collide(objects[pair.first], objects[pair.second]) is False
    assert cb.count == 0
    # No pair at all between two geometries.
    gm2 = GeometryModel()
    for name in "ab":
        gm2.addGeometryObject(GeometryObject(name, 0, SE3.Identity(), dornquib.Sphere(1.0)))
    gd2 = gm2.createData()
    cb2 = velkor.CollisionCallBackDefault(gm2, gd2)
    o = collision_objects(gm2, gd2)
    assert cb2.collide(o[0], o[1]) is False and cb2.count == 0


def test_refusals():
    model, data, gm, gd = humanoid()
    objects = collision_objects(gm, gd)
    cb = velkor.CollisionCallBackDefault(gm, gd)
    sphere = dornquib.Sphere(0.1)
    cases = [
        (velkor.CollisionObject(sphere, SE3.Identity(), gm.ngeoms), objects[1], ValueError, "go1_index <"),
        (objects[1], velkor.CollisionObject(sphere, SE3.Identity(), 2**63), ValueError, "go2_index <"),
        (dornquib.CollisionObject(sphere), objects[1], ValueError, "not a geometry collision object"),
    ]
    for o1, o2, error, message in cases:
        with pytest.raises(error, match=message):
            cb.collide(o1, o2)
    assert cb.count == 0
    pair = gm.collisionPairs[1]
    stale = velkor.CollisionObject(dornquib.Sphere(0.1), SE3.Identity(), pair.first)
    with pytest.raises(RuntimeError, match="have not been updated and have missmatching pointers."):
        cb.collide(stale, objects[pair.second])
    assert cb.count == 1
    with pytest.raises(RuntimeError, match="cannot be instantiated"):
        velkor.CollisionCallBackBase()
    with pytest.raises(ValueError, match="element of a"):
        models = velkor.StdVec_GeometryModel()
        models.append(gm)
        velkor.CollisionCallBackDefault(models[0], gd)


def test_model_copy_data_reference_and_lifetimes():
    model, data, gm, gd = humanoid()
    cb = velkor.CollisionCallBackDefault(gm, gd, True)
    copy = cb.getGeometryModel()
    copy.removeGeometryObject(gm.geometryObjects[0].name)
    assert cb.getGeometryModel() == gm
    assert cb.getGeometryData() == gd
    assert isinstance(cb, dornquib.CollisionCallBackBase)
    del gm, gd
    gc.collect()
    assert cb.getGeometryModel().ngeoms > 0 and len(cb.getGeometryData().oMg) > 0
