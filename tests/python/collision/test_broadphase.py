"""Broad-phase managers as a Python user drives them: pairs, distances, callbacks, lifetimes, bad input."""
import gc
import weakref

import numpy as np
import pytest

import ostrel_pywrap as col

KINDS = [
    col.NaiveCollisionManager,
    col.SSaPCollisionManager,
    col.SaPCollisionManager,
    col.IntervalTreeCollisionManager,
    col.DynamicAABBTreeCollisionManager,
    col.DynamicAABBTreeArrayCollisionManager,
    # The scene box covers part of the scene, so that the lists of objects reaching outside take part.
    lambda: col.SpatialHashingCollisionManager(2.5, np.full(3, 5.0), np.full(3, 45.0)),
]


def kind_name(make):
    return make.__name__ if isinstance(make, type) else "SpatialHashingCollisionManager"


def overlap(a, b):
    return a.getAABB().overlap(b.getAABB())


class OverlapPairs(col.CollisionCallBackBase):
    """Keeps the offered pairs whose boxes overlap, as pairs of ids; records repeats and self pairs."""

    def __init__(self):
        super().__init__()
        self.pairs, self.repeated, self.self_pairs = set(), 0, 0

    def collide(self, o1, o2):
        if o1 is o2:
            self.self_pairs += 1
        if overlap(o1, o2):
            key = frozenset((id(o1), id(o2)))
            self.repeated += key in self.pairs
            self.pairs.add(key)
        return False


class CentreDistance(col.DistanceCallBackBase):
    """The smallest distance between box centres; the bound is lowered in place."""

    def __init__(self):
        super().__init__()
        self.best = np.inf

    def distance(self, o1, o2, dist):
        d = np.linalg.norm(o1.getAABB().center() - o2.getAABB().center())
        self.best = min(self.best, d)
        if d < dist[0]:
            dist[0] = d
        return False


def random_scene(rng, n, extent):
    objects = []
    for _ in range(n):
        box = col.Box(*rng.uniform(0.2, 4.0, 3))
        objects.append(col.CollisionObject(box, col.Transform3s(np.eye(3), rng.uniform(0, extent, 3))))
    return objects


def move(rng, objects, extent):
    moved = []
    for k, i in enumerate(rng.choice(len(objects), len(objects) // 10, replace=False)):
        obj = objects[i]
        jump = k % 10 == 0  # some jump far, out of the scene box and back
        obj.setTranslation(rng.uniform(-0.3 * extent, 1.3 * extent, 3) if jump
                           else obj.getTranslation() + rng.uniform(-1.5, 1.5, 3))
        obj.computeAABB()
        moved.append(obj)
    return moved


def self_pairs(manager):
    cb = OverlapPairs()
    manager.collide(cb)
    assert cb.repeated == 0 and cb.self_pairs == 0
    return cb.pairs


def test_every_manager_reports_the_naive_pairs_across_moves_and_updates():
    rng = np.random.default_rng(3)
    extent = 50.0
    objects = random_scene(rng, 1000, extent)
    managers = [make() for make in KINDS]
    for m in managers:
        m.registerObjects(objects)
        m.setup()
    for round_ in range(3):
        if round_:
            moved = move(rng, objects, extent)
            for m in managers:
                m.update() if round_ == 1 else m.update(moved)
        expected = self_pairs(managers[0])
        assert len(expected) > 100
        for make, m in zip(KINDS[1:], managers[1:]):
            assert self_pairs(m) == expected, (kind_name(make), round_)
            assert m.size() == 1000


def test_distance_managers_find_the_same_minimum():
    rng = np.random.default_rng(5)
    objects = random_scene(rng, 300, 200.0)
    probe = col.CollisionObject(col.Box(1, 1, 1), col.Transform3s(np.eye(3), np.array([60.0, 70.0, 80.0])))
    results = []
    for make in KINDS:
        m = make()
        m.registerObjects(objects)
        m.setup()
        whole, one = CentreDistance(), CentreDistance()
        m.distance(whole)
        m.distance(probe, one)
        results.append((whole.best, one.best))
    assert np.isfinite(results[0][0]) and np.isfinite(results[0][1])
    for make, got in zip(KINDS, results):
        assert got == results[0], kind_name(make)


def test_one_object_and_manager_against_manager():
    rng = np.random.default_rng(9)
    objects, probes = random_scene(rng, 400, 30.0), random_scene(rng, 20, 30.0)
    other = col.NaiveCollisionManager()
    other.registerObjects(probes)
    reference = col.NaiveCollisionManager()
    reference.registerObjects(objects)
    expected_one, expected_other = OverlapPairs(), OverlapPairs()
    reference.collide(probes[0], expected_one)
    reference.collide(other, expected_other)
    assert expected_other.pairs
    for make in KINDS:
        m = make()
        m.registerObjects(objects)
        m.setup()
        one, against, back = OverlapPairs(), OverlapPairs(), OverlapPairs()
        m.collide(probes[0], one)
        m.collide(other, against)
        other.collide(m, back)
        assert one.pairs == expected_one.pairs and against.pairs == back.pairs == expected_other.pairs, kind_name(make)


class Raising(col.CollisionCallBackBase):
    def __init__(self):
        super().__init__()
        self.calls = 0

    def collide(self, o1, o2):
        self.calls += 1
        raise ValueError("from the callback")


class RaisingDistance(col.DistanceCallBackBase):
    def distance(self, o1, o2, dist):
        raise KeyError("from the distance callback")


@pytest.mark.parametrize("make", KINDS, ids=kind_name)
def test_a_raising_callback_stops_the_pass_and_propagates(make):
    objects = random_scene(np.random.default_rng(1), 100, 10.0)
    m = make()
    m.registerObjects(objects)
    m.setup()
    cb = Raising()
    with pytest.raises(ValueError, match="from the callback"):
        m.collide(cb)
    assert cb.calls == 1
    with pytest.raises(ValueError):
        m.collide(objects[0], cb)
    with pytest.raises(KeyError):
        m.distance(RaisingDistance())
    # The manager is whole and usable afterwards, distance passes included.
    assert m.size() == 100 and self_pairs(m)
    after = CentreDistance()
    m.distance(objects[0], after)
    assert np.isfinite(after.best)


def test_registered_objects_live_as_long_as_they_are_registered():
    m = col.DynamicAABBTreeCollisionManager()
    obj = col.CollisionObject(col.Sphere(1.0))
    ref = weakref.ref(obj)
    m.registerObject(obj)
    m.registerObjects([col.CollisionObject(col.Sphere(1.0))])
    del obj
    gc.collect()
    assert ref() is not None and m.size() == 2
    assert any(o is ref() for o in m.getObjects())
    m.unregisterObject(ref())
    gc.collect()
    assert ref() is None and m.size() == 1
    kept = weakref.ref(m.getObjects()[0])
    m.clear()
    gc.collect()
    assert kept() is None and m.empty() is True


def test_callbacks_receive_the_registered_objects():
    a = col.CollisionObject(col.Sphere(1.0))
    b = col.CollisionObject(col.Sphere(1.0), col.Transform3s(np.eye(3), np.array([1.0, 0, 0])))
    for make in KINDS:
        m = make()
        m.registerObjects([a, b])
        seen = []

        class Keep(col.CollisionCallBackBase):
            def collide(self, o1, o2):
                seen.append((o1, o2))
                return True

        m.collide(Keep())
        assert len(seen) == 1 and {id(o) for o in seen[0]} == {id(a), id(b)}, kind_name(make)


@pytest.mark.parametrize("call", [
    lambda m, o, cb: m.registerObject(None),
    lambda m, o, cb: m.registerObjects([o, None]),
    lambda m, o, cb: m.registerObjects([o, 3]),
    lambda m, o, cb: m.registerObjects(5),
    lambda m, o, cb: m.update([o, None]),
    lambda m, o, cb: m.unregisterObject(None),
    lambda m, o, cb: m.collide(None),
    lambda m, o, cb: m.collide(None, cb),
    lambda m, o, cb: m.collide(o, None),
    lambda m, o, cb: m.collide("manager", cb),
    lambda m, o, cb: m.distance(None),
])
def test_none_and_wrong_types_raise_type_errors_and_change_nothing(call):
    o = col.CollisionObject(col.Sphere(1.0))
    for make in KINDS:
        m = make()
        with pytest.raises(TypeError):
            call(m, o, OverlapPairs())
        assert m.size() == 0


def test_a_manager_cannot_be_changed_from_its_own_pass():
    objects = random_scene(np.random.default_rng(2), 50, 5.0)
    for make in KINDS:
        m = make()
        m.registerObjects(objects)

        class Meddling(col.CollisionCallBackBase):
            def collide(self, o1, o2):
                m.clear()
                return False

        with pytest.raises(RuntimeError, match="cannot be changed"):
            m.collide(Meddling())
        assert m.size() == 50, kind_name(make)


def test_classes_and_constructors():
    assert [make.__name__ for make in KINDS[:-1]] == [
        "NaiveCollisionManager", "SSaPCollisionManager", "SaPCollisionManager", "IntervalTreeCollisionManager",
        "DynamicAABBTreeCollisionManager", "DynamicAABBTreeArrayCollisionManager"]
    for make in KINDS:
        assert isinstance(make(), col.BroadPhaseCollisionManager)
    with pytest.raises(RuntimeError):
        col.BroadPhaseCollisionManager()
    hashing = col.SpatialHashingCollisionManager(1.0, np.zeros(3), np.ones(3), 7)
    assert hashing.empty() is True and isinstance(hashing.size(), int)
    with pytest.raises(RuntimeError, match="SimpleHashTable must have non-zero size."):
        col.SpatialHashingCollisionManager(1.0, np.zeros(3), np.ones(3), 0)
    for cell in (0.0, -1.0, float("nan")):
        with pytest.raises(ValueError):
            col.SpatialHashingCollisionManager(cell, np.zeros(3), np.ones(3))


def test_callback_interfaces_called_from_python():
    a, b = col.CollisionObject(col.Sphere(1.0)), col.CollisionObject(col.Sphere(2.0))
    with pytest.raises(NotImplementedError):
        col.CollisionCallBackBase()(a, b)
    cb = OverlapPairs()
    assert cb(a, b) is False and len(cb.pairs) == 1
    with pytest.raises(TypeError):
        cb(a, None)

    class Fixed(col.DistanceCallBackBase):
        def distance(self, o1, o2, dist):
            dist[0] = min(dist[0], 0.25)
            return True

    bound = np.array([1.0])
    assert Fixed()(a, b, bound) is True and bound[0] == 0.25
    with pytest.raises(TypeError, match="writable sequence of one float"):
        Fixed()(a, b, 1.0)
    with pytest.raises(TypeError):
        Fixed()(a, b, (1.0,))


def sphere_scene():
    rng = np.random.default_rng(8)
    radii, centres = rng.uniform(0.3, 1.5, 200), rng.uniform(0, 15, (200, 3))
    objects = [col.CollisionObject(col.Sphere(r), col.Transform3s(np.eye(3), c)) for r, c in zip(radii, centres)]
    gaps = np.linalg.norm(centres[:, None] - centres[None], axis=-1) - (radii[:, None] + radii[None])
    colliding = {frozenset((id(objects[i]), id(objects[j])))
                 for i, j in zip(*np.nonzero(np.triu(gaps < 0, 1)))}
    return objects, colliding


def test_ready_made_callbacks_run_the_narrow_phase():
    objects, colliding = sphere_scene()
    assert len(colliding) > 10
    for make in KINDS:
        m = make()
        m.registerObjects(objects)
        m.setup()
        collect = col.CollisionCallBackCollect(len(colliding) + 10)
        m.collide(collect)
        pairs = collect.getCollisionPairs()
        assert collect.numCollisionPairs() == len(pairs) == len(colliding), kind_name(make)
        assert {frozenset((id(a), id(b))) for a, b in pairs} == colliding
        a, b = pairs[0]
        assert collect.exist((b, a)) and collect.exist(a, b) and not collect.exist((None, b))
        with pytest.raises(TypeError):
            collect.exist([a, b])
        first = col.CollisionCallBackDefault()
        m.collide(first)
        assert first.data.done is True
        first.data.clear()
        assert first.data.done is False
        closest = col.DistanceCallBackDefault()
        m.distance(closest)
        assert closest.data.done is True  # overlapping spheres: distance 0 or below ends the pass


def test_data_records_and_the_default_callbacks_data():
    data = col.CollisionData()
    assert data.done is False
    data.request.num_max_contacts = 5
    data.done = True
    data.clear()
    assert data.done is False and data.request.num_max_contacts == 5
    distance = col.DistanceData()
    assert distance.result.min_distance == 1.7976931348623157e308
    assert distance.request.enable_signed_distance and distance.request.rel_err == 0 and distance.request.abs_err == 0

    cb = col.CollisionCallBackDefault()
    view = cb.data
    view.request.num_max_contacts = 7  # a view into the callback
    assert cb.data.request.num_max_contacts == 7
    record = col.CollisionData()
    cb.data = record  # copied in
    record.done = True
    assert cb.data.done is False
    del cb
    gc.collect()
    assert view.done is False  # the view keeps its callback alive
