"""Collision tests and distances over a whole geometry model, checked pair by pair against the narrow phase,
and the refusals of bad pair indices and of a geometry data that belongs to another model."""
import gc
import weakref

import numpy as np
import pytest

import velkor
from velkor import SE3, GeometryObject, GeometryModel, CollisionPair
import dornquib


def humanoid():
    """The sample humanoid with every pair of its geometries, some pairs inactive and one geometry disabled."""
    model = velkor.buildSampleModelHumanoid()
    gm = velkor.buildSampleGeometryModelHumanoid(model)
    gm.addAllCollisionPairs()
    gm.geometryObjects[5].disableCollision = True
    gd = gm.createData()
    for k in range(0, len(gm.collisionPairs), 7):
        gd.deactivateCollisionPair(k)
    return model, model.createData(), gm, gd


def eligible(gm, gd):
    return [k for k, pair in enumerate(gm.collisionPairs)
            if gd.activeCollisionPairs[k] and not gm.geometryObjects[pair.first].disableCollision
            and not gm.geometryObjects[pair.second].disableCollision]


def transform(M):
    return dornquib.Transform3s(M.rotation, M.translation)


def narrow(gm, gd, k):
    """Collision flag and distance of pair k from the narrow-phase calls at the data's placements."""
    pair = gm.collisionPairs[k]
    g1, g2 = gm.geometryObjects[pair.first].geometry, gm.geometryObjects[pair.second].geometry
    tf1, tf2 = transform(gd.oMg[pair.first]), transform(gd.oMg[pair.second])
    request = dornquib.CollisionRequest()
    request.security_margin = gd.collisionRequests[k].security_margin
    request.distance_upper_bound = request.security_margin + 1e-6
    colliding = dornquib.collide(g1, tf1, g2, tf2, request, dornquib.CollisionResult()) > 0
    distance = dornquib.distance(g1, tf1, g2, tf2, dornquib.DistanceRequest(), dornquib.DistanceResult())
    return colliding, distance


def configurations(model, count, seed):
    np.random.seed(seed)
    return [velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq)) for _ in range(count)]


def test_whole_model_passes_equal_the_pairwise_narrow_phase():
    model, data, gm, gd = humanoid()
    tested = eligible(gm, gd)
    assert 0 < len(tested) < len(gm.collisionPairs)
    seen_collision = seen_free = False
    for q in configurations(model, 8, 3):
        colliding = velkor.computeCollisions(model, data, gm, gd, q)
        expected = {k: narrow(gm, gd, k) for k in tested}
        in_collision = [k for k in tested if expected[k][0]]
        assert colliding == bool(in_collision)
        for k in tested:
            assert gd.collisionResults[k].isCollision() == expected[k][0]
            assert velkor.computeCollision(gm, gd, k) == expected[k][0]
        seen_collision |= bool(in_collision)
        seen_free |= len(in_collision) < len(tested)

        nearest = velkor.computeDistances(model, data, gm, gd, q)
        distances = {k: expected[k][1] for k in tested}
        for k in tested:
            assert gd.distanceResults[k].min_distance == pytest.approx(distances[k], abs=1e-9)
            assert velkor.computeDistance(gm, gd, k).min_distance == pytest.approx(distances[k], abs=1e-9)
        assert distances[nearest] == pytest.approx(min(distances.values()), abs=1e-9)
    assert seen_collision and seen_free


def test_skipped_pairs_and_the_stop_flag_leave_earlier_results():
    model, data, gm, gd = humanoid()
    tested = eligible(gm, gd)
    skipped = sorted(set(range(len(gm.collisionPairs))) - set(tested))
    for q in configurations(model, 20, 5):
        velkor.updateGeometryPlacements(model, data, gm, gd, q)
        in_collision = [k for k in tested if narrow(gm, gd, k)[0]]
        if len(in_collision) >= 2:
            break
    assert len(in_collision) >= 2
    fresh = gm.createData()
    for k in skipped:
        fresh.deactivateCollisionPair(k)
    velkor.updateGeometryPlacements(model, data, gm, fresh)
    assert velkor.computeCollisions(gm, fresh, stop_at_first_collision=True)
    assert [k for k in tested if fresh.collisionResults[k].isCollision()] == in_collision[:1]
    assert velkor.computeCollisions(gm, fresh)
    assert [k for k in tested if fresh.collisionResults[k].isCollision()] == in_collision
    assert velkor.computeDistances(gm, fresh) in tested
    for k in skipped:
        assert not fresh.collisionResults[k].isCollision() and fresh.collisionResults[k].numContacts() == 0

    for k in tested:
        fresh.deactivateCollisionPair(k)
    assert not velkor.computeCollisions(gm, fresh)
    assert velkor.computeDistances(gm, fresh) == len(gm.collisionPairs)


def two_spheres(gap, margin=0.0):
    """Two unit spheres on the universe, `gap` apart, and their single pair."""
    gm = GeometryModel()
    for name, x in [("a", 0.0), ("b", 2.0 + gap)]:
        gm.addGeometryObject(GeometryObject(name, 0, SE3(np.eye(3), np.array([x, 0.0, 0.0])), dornquib.Sphere(1.0)))
    gm.addCollisionPair(CollisionPair(0, 1))
    gd = gm.createData()
    gd.oMg[1] = gm.geometryObjects[1].placement
    return gm, gd


@pytest.mark.parametrize("gap,margin,colliding", [(0.5, 0.0, False), (-0.1, 0.0, True), (0.005, 0.01, True)])
def test_pair_test_with_a_request_sets_its_distance_bound(gap, margin, colliding):
    gm, gd = two_spheres(gap)
    request = dornquib.CollisionRequest()
    request.security_margin = margin
    assert velkor.computeCollision(gm, gd, 0, request) == colliding
    assert request.distance_upper_bound == pytest.approx(margin + 1e-6, abs=1e-15)
    assert gd.collisionResults[0].isCollision() == colliding
    result = velkor.computeDistance(gm, gd, 0)
    assert result.min_distance == pytest.approx(gap)


def test_distance_result_is_the_datas_entry_and_keeps_it_alive():
    gm, gd = two_spheres(0.5)
    result = velkor.computeDistance(gm, gd, 0)
    watch = weakref.ref(gd)
    gd.oMg[1] = SE3(np.eye(3), np.array([3.0, 0.0, 0.0]))
    velkor.computeDistances(gm, gd)
    assert result.min_distance == pytest.approx(1.0)
    del gd
    gc.collect()
    assert watch() is not None and result.min_distance == pytest.approx(1.0)
    del result
    gc.collect()
    assert watch() is None


CALLS = [
    ("computeCollision", lambda gm, gd, k: velkor.computeCollision(gm, gd, k)),
    ("computeCollision request", lambda gm, gd, k: velkor.computeCollision(gm, gd, k, dornquib.CollisionRequest())),
    ("computeDistance", lambda gm, gd, k: velkor.computeDistance(gm, gd, k)),
]


@pytest.mark.parametrize("name,call", CALLS)
def test_bad_pair_indices_raise_value_error(name, call):
    gm, gd = two_spheres(0.5)
    for k in [1, 2**64 - 1]:
        with pytest.raises(ValueError, match="^The following check on the input argument has failed: "
                                             r"pair_id < geom_model\.collisionPairs\.size\(\)$"):
            call(gm, gd, k)
    with pytest.raises((TypeError, OverflowError)):
        call(gm, gd, -1)
    assert call(gm, gd, 0) is not None


def test_data_of_another_model_is_refused_by_every_call():
    model, data, gm, gd = humanoid()
    other_model, other_data, other_gm, other_gd = humanoid()
    q = velkor.neutral(model)
    velkor.computeCollisions(model, data, gm, gd, q)
    before = [gd.collisionResults[k].isCollision() for k in range(len(gm.collisionPairs))]
    calls = [
        lambda: velkor.computeCollision(other_gm, gd, 1),
        lambda: velkor.computeCollision(other_gm, gd, 1, dornquib.CollisionRequest()),
        lambda: velkor.computeCollisions(other_gm, gd),
        lambda: velkor.computeCollisions(model, data, other_gm, gd, q),
        lambda: velkor.computeDistance(other_gm, gd, 1),
        lambda: velkor.computeDistances(other_gm, gd),
        lambda: velkor.computeDistances(model, data, other_gm, gd, q),
    ]
    for call in calls:
        with pytest.raises(ValueError, match="not built from this GeometryModel"):
            call()
    assert [gd.collisionResults[k].isCollision() for k in range(len(gm.collisionPairs))] == before

    small, small_data = two_spheres(0.5)
    with pytest.raises(ValueError):
        velkor.computeCollisions(gm, small_data)
    with pytest.raises(ValueError):
        velkor.computeDistances(small, gd)
    # A pair removed after the data was built: the data no longer fits its model.
    gm.removeCollisionPair(gm.collisionPairs[0])
    with pytest.raises(ValueError):
        velkor.computeCollisions(gm, gd)


def test_body_radius_reaches_the_farthest_geometry_of_each_joint():
    model = velkor.buildSampleModelManipulator()
    gm = GeometryModel()
    gm.addGeometryObject(GeometryObject("near", 1, SE3(np.eye(3), np.array([0.0, 0.3, 0.4])), dornquib.Sphere(0.1)))
    gm.addGeometryObject(GeometryObject("far", 1, SE3(np.eye(3), np.array([1.0, 0.0, 0.0])), dornquib.Sphere(0.2)))
    gm.addGeometryObject(GeometryObject("box", 2, SE3.Identity(), dornquib.Box(2.0, 2.0, 2.0)))
    gd = gm.createData()
    velkor.computeBodyRadius(model, gm, gd)
    expected = np.zeros(model.njoints)
    expected[1], expected[2] = 1.0 + 0.2 * np.sqrt(3.0), np.sqrt(3.0)  # spheres about the local boxes
    assert np.allclose(list(gd.radius), expected)

    gm.geometryObjects[0].parentJoint = model.njoints
    with pytest.raises(ValueError):
        velkor.computeBodyRadius(model, gm, gd)
    assert np.allclose(list(gd.radius), expected)
