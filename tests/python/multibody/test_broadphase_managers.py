"""Broad-phase managers over a geometry model, every kind, against the whole-model collision pass; their
lifetimes, views and refusals."""
import gc
import itertools
import pickle

import numpy as np
import pytest

import velkor
import dornquib

KINDS = ["DynamicAABBTreeCollisionManager", "DynamicAABBTreeArrayCollisionManager", "SSaPCollisionManager",
         "SaPCollisionManager", "NaiveCollisionManager", "IntervalTreeCollisionManager"]
PLAIN = [getattr(velkor, "BroadPhaseManager_" + k) for k in KINDS]
TREES = [getattr(velkor, "TreeBroadPhaseManager_" + k) for k in KINDS]


def humanoid():
    model = velkor.buildSampleModelHumanoid()
    gm = velkor.buildSampleGeometryModelHumanoid(model)
    gm.addAllCollisionPairs()
    gm.geometryObjects[5].disableCollision = True
    return model, gm


def make_data(model, gm, tree, at_rest=False):
    """A geometry data with every 7th pair inactive; for a tree also the pairs within one joint, which a
    tree never offers; with at_rest, also the pairs that touch at the neutral configuration."""
    gd = gm.createData()
    touching = set()
    if at_rest:
        rest = gm.createData()
        velkor.computeCollisions(model, model.createData(), gm, rest, velkor.neutral(model), False)
        touching = colliding(rest)
    for k, pair in enumerate(gm.collisionPairs):
        same_joint = gm.geometryObjects[pair.first].parentJoint == gm.geometryObjects[pair.second].parentJoint
        if k % 7 == 0 or (tree and same_joint) or k in touching:
            gd.deactivateCollisionPair(k)
    return gd


def colliding(gd):
    return {k for k, r in enumerate(gd.collisionResults) if r.isCollision()}


def clear(gd):
    for r in gd.collisionResults:
        r.clear()


def test_classes_are_named_after_their_manager_kind():
    for kind, plain, tree in zip(KINDS, PLAIN, TREES):
        assert plain.__name__ == "BroadPhaseManager_" + kind
        assert plain.__doc__.startswith("Broad phase manager associated to ostrel::" + kind)
        assert tree.__doc__.startswith("Tree-based broad phase manager associated to ostrel::" + kind)


@pytest.mark.parametrize("cls", PLAIN + TREES, ids=lambda c: c.__name__)
def test_reports_the_pairs_of_the_whole_model_pass(cls):
    tree = cls in TREES
    model, gm = humanoid()
    data, data_ref = model.createData(), model.createData()
    gd, gd_ref = make_data(model, gm, tree), make_data(model, gm, tree)
    manager = cls(model, gm, gd)
    assert manager.check()
    np.random.seed(3)
    found_any = 0

    def compare(label):
        q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
        clear(gd)
        clear(gd_ref)
        expected = velkor.computeCollisions(model, data_ref, gm, gd_ref, q, False)
        assert velkor.computeCollisions(model, data, manager, q) == expected, label
        assert colliding(gd) == colliding(gd_ref), label
        assert manager.check(), label
        return expected

    for trial in range(12):
        found_any += compare("trial %d" % trial)
    assert found_any > 0

    # A geometry replaced in the model: the manager is stale until its update.
    gm.geometryObjects[3].geometry = dornquib.Sphere(0.4)
    assert not manager.check()
    manager.update(True)
    assert manager.check()
    for trial in range(4):
        compare("after the edit, trial %d" % trial)

    # An enabled geometry disabled: both passes leave its pairs out once the manager is updated.
    gm.geometryObjects[8].disableCollision = True
    manager.update()
    for trial in range(4):
        compare("after disabling, trial %d" % trial)


@pytest.mark.parametrize("cls", [PLAIN[4], TREES[4]], ids=lambda c: c.__name__)
def test_a_manager_of_a_changed_geometry_model_is_refused(cls):
    model, gm = humanoid()
    gd = gm.createData()
    manager = cls(model, gm, gd)
    obj = velkor.GeometryObject(gm.geometryObjects[0])
    obj.name = "extra"
    gm.addGeometryObject(obj)
    assert not manager.check()
    q = velkor.neutral(model)
    with pytest.raises(ValueError, match="geometry model changed"):
        manager.update()
    with pytest.raises(ValueError):
        velkor.computeCollisions(model, model.createData(), manager, q)
    # A geometry model that lost objects: a copy of a manager (same selection) is refused; a copy of a tree
    # builds its per-joint managers anew from the model.
    gm.removeGeometryObject("extra")
    gm.removeGeometryObject(gm.geometryObjects[-1].name)
    if cls in TREES:
        assert cls(manager).check()
    else:
        with pytest.raises(ValueError, match="no longer holds"):
            cls(manager)


def test_a_pair_table_entry_that_names_another_pair_is_refused():
    model, gm = humanoid()
    rest = gm.createData()
    q = velkor.neutral(model)
    velkor.computeCollisions(model, model.createData(), gm, rest, q, False)
    touching = sorted(colliding(rest))
    assert len(touching) >= 2
    pair = gm.collisionPairs[touching[0]]
    a, b = pair.first, pair.second
    gm.removeCollisionPair(pair)
    mapping = gm.collisionPairMapping  # a view: the objects a and b now lead to another pair
    mapping[a, b] = mapping[b, a] = 0
    gd = gm.createData()
    manager = PLAIN[4](model, gm, gd)
    with pytest.raises(ValueError, match="which that pair does not join"):
        velkor.computeCollisions(model, model.createData(), manager, q)
    mapping[a, b] = mapping[b, a] = -1
    velkor.computeCollisions(model, model.createData(), manager, q)


@pytest.mark.parametrize("cls", [PLAIN[0], TREES[0]], ids=lambda c: c.__name__)
def test_dropping_the_referenced_objects_in_any_order_never_crashes(cls):
    for order in itertools.permutations(range(4)):
        model, gm = humanoid()
        gd = gm.createData()
        manager = cls(model, gm, gd)
        copy = cls(manager)
        view = manager.getGeometryData()
        objects = [model, gm, gd, manager]
        del model, gm, gd
        for i in order:
            objects[i] = None
            gc.collect()
            copy.update()
            velkor.computeCollisions(copy, False)
        assert view.oMg is not None
        del view, copy, manager, objects
        gc.collect()


def test_views_keep_their_manager_alive_and_keep_its_objects_in_place():
    model, gm = humanoid()
    gd = gm.createData()
    manager = velkor.BroadPhaseManager_SaPCollisionManager(model, gm, gd)
    manager.update()
    objects = manager.getCollisionObjects()
    status = manager.getCollisionObjectStatus()
    inflation = manager.getCollisionObjectInflation()
    inner = manager.getManager()
    n = len(gm.geometryObjects)
    assert len(objects) == n and len(status) == n and inflation.shape == (n,)
    assert list(status) == [not g.disableCollision for g in gm.geometryObjects]
    status[0] = not status[0]  # a copy
    assert manager.getCollisionObjectStatus()[0] != status[0]
    del manager
    gc.collect()
    for change in (lambda: objects.append(objects[0]), lambda: objects.extend([objects[0]]),
                   lambda: objects.__delitem__(0), lambda: objects.reserve(10 * n),
                   lambda: objects.__setitem__(slice(0, 2), [])):
        with pytest.raises(ValueError, match="cannot change"):
            change()
    assert len(objects) == n and inner.size() == n - 1
    owned = objects.copy()  # a copy of its own may change length
    owned.append(objects[0])
    assert len(owned) == n + 1
    if velkor.sharedMemory():
        assert not inflation.flags.writeable


def test_changes_through_the_inner_manager_are_refused_until_update():
    model, gm = humanoid()
    gd = gm.createData()
    manager = velkor.BroadPhaseManager_NaiveCollisionManager(model, gm, gd)
    manager.update()
    stranger = velkor.CollisionObject(dornquib.Sphere(1.0))
    manager.getManager().registerObject(stranger)
    del stranger
    gc.collect()
    assert not manager.check()
    with pytest.raises(RuntimeError, match="call update"):
        velkor.computeCollisions(manager)
    manager.update()
    assert manager.check()
    velkor.computeCollisions(manager)


@pytest.mark.parametrize("cls", [PLAIN[1], TREES[1]], ids=lambda c: c.__name__)
def test_bad_arguments_raise_and_change_nothing(cls):
    model, gm = humanoid()
    gd = gm.createData()
    for args in [(None, gm, gd), (model, None, gd), (model, gm, None), (model, gm)]:
        with pytest.raises(TypeError):
            cls(*args)
    manager = cls(model, gm, gd)
    callback = velkor.CollisionCallBackDefault(gm, gd, False)
    for call in (lambda: manager.update(None), lambda: manager.update("yes"), lambda: manager.collide(None),
                 lambda: manager.check(None), lambda: velkor.computeCollisions(manager, None),
                 lambda: velkor.computeCollisions(model, model.createData(), manager, None, velkor.neutral(model)),
                 lambda: manager.collide(3, callback)):
        with pytest.raises(TypeError):
            call()
    other_data = gm.createData()
    foreign = velkor.CollisionCallBackDefault(gm, other_data, False)
    assert manager.check(callback) and not manager.check(foreign)
    with pytest.raises(ValueError, match=r"broadphase_manager.check\(callback\)"):
        velkor.computeCollisions(manager, foreign)
    data = model.createData()
    before = data.oMi[1].copy()
    with pytest.raises(ValueError, match=r"broadphase_manager.check\(callback\)"):
        velkor.computeCollisions(model, data, manager, foreign,
                                 velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq)))
    assert data.oMi[1] == before  # refused before the kinematics
    manager.update(other_data)
    assert manager.getGeometryData() == other_data and manager.check(foreign)


def test_tree_gives_back_accumulate_when_a_pass_raises():
    model, gm = humanoid()
    gd = gm.createData()
    tree = velkor.TreeBroadPhaseManager_NaiveCollisionManager(model, gm, gd)
    velkor.updateGeometryPlacements(model, model.createData(), gm, gd, velkor.neutral(model))
    tree.update()
    callback = velkor.CollisionCallBackDefault(gm, gd, False)
    for g in gm.geometryObjects:  # every collision object now holds a stale geometry
        g.geometry = dornquib.Sphere(1.0)
    with pytest.raises(RuntimeError, match="missmatching pointers"):
        tree.collide(callback)
    assert not callback.accumulate
    per_joint = tree.getBroadPhaseManagers()
    assert len(per_joint) == model.njoints
    del tree
    gc.collect()
    per_joint[1].update(True)
    assert per_joint[1].check()


def test_a_reused_callback_reports_each_pass_afresh():
    model, gm = humanoid()
    data = model.createData()
    gd = make_data(model, gm, False, at_rest=True)
    manager = velkor.BroadPhaseManager_SSaPCollisionManager(model, gm, gd)
    callback = velkor.CollisionCallBackDefault(gm, gd, True)
    np.random.seed(7)
    results = []
    for trial in range(6):
        q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
        for config in (q, velkor.neutral(model)):
            found = velkor.computeCollisions(model, data, manager, callback, config)
            assert found == velkor.computeCollisions(model, data, gm, make_data(model, gm, False, True), config, True)
            assert callback.collision == found
            if found:
                assert gd.activeCollisionPairs[callback.collisionPairIndex]
            results.append(found)
    assert any(results) and not all(results)


@pytest.mark.parametrize("cls", [PLAIN[3], TREES[3]], ids=lambda c: c.__name__)
def test_collide_forms(cls):
    """One object, the manager itself and another manager of the same kind; the tree drives the callback
    through one init and one done."""
    model, gm = humanoid()
    data = model.createData()
    gd = make_data(model, gm, cls in TREES)
    manager = cls(model, gm, gd)
    np.random.seed(11)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    velkor.updateGeometryPlacements(model, data, gm, gd, q)
    manager.update()
    callback = velkor.CollisionCallBackDefault(gm, gd, False)
    whole = velkor.computeCollisions(gm, make_data(model, gm, cls in TREES), False)
    assert manager.collide(callback) == whole
    if cls in TREES:
        assert not callback.accumulate
    other = cls(model, gm, gd)
    other.update()
    assert manager.collide(other, velkor.CollisionCallBackDefault(gm, gd, False)) == whole
    assert manager.collide(manager, velkor.CollisionCallBackDefault(gm, gd, False)) == whole
    probe = velkor.BroadPhaseManager_SaPCollisionManager(model, gm, gd)
    probe.update()
    obj = probe.getCollisionObjects()[0]
    assert isinstance(manager.collide(obj, velkor.CollisionCallBackDefault(gm, gd, False)), bool)
    wrong_kind = (TREES if cls in TREES else PLAIN)[0](model, gm, gd)
    with pytest.raises(TypeError):
        manager.collide(wrong_kind, callback)


def test_vector_of_object_addresses_keeps_its_objects():
    a, b = dornquib.CollisionObject(dornquib.Sphere(1.0)), velkor.CollisionObject(dornquib.Box(1.0, 1.0, 1.0))
    v = velkor.StdVec_QUIB_CollisionObjectPointer([a, None, b])
    del a, b
    gc.collect()
    assert len(v) == 3 and v[1] is None and isinstance(v[2].collisionGeometry(), dornquib.Box)
    assert v[0] in v and None in v and 5 not in v
    v.append(v[0])
    v.extend((v[2],))
    del v[1]
    assert len(v) == 4 and len(v.copy()) == 4 and list(v) == v.tolist()
    for call, error in [(lambda: v.append(5), TypeError), (lambda: v.extend([v[0], 5]), TypeError),
                        (lambda: v["0"], TypeError), (lambda: v[4], IndexError), (lambda: v.__setitem__(0, 5), TypeError)]:
        with pytest.raises(error):
            call()
    assert len(v) == 4
    assert len(velkor.StdVec_QUIB_CollisionObjectPointer(2, None)) == 2


def test_collision_managers_list_their_objects_in_the_vector_of_addresses():
    for kind in KINDS:
        manager = getattr(dornquib, kind)()
        a, b = dornquib.CollisionObject(dornquib.Sphere(1.0)), dornquib.CollisionObject(dornquib.Sphere(2.0))
        manager.registerObjects([a, b])
        objects = manager.getObjects()
        assert type(objects) is velkor.StdVec_QUIB_CollisionObjectPointer, kind
        assert sorted(map(id, objects)) == sorted([id(a), id(b)]) and objects[np.int64(0)] in (a, b), kind
        # The result keeps its objects once the manager forgets them.
        del a, b
        manager.clear()
        gc.collect()
        assert sorted(o.collisionGeometry().radius for o in objects) == [1.0, 2.0], kind


def test_vector_of_object_addresses_pickles_when_empty_and_unpickles_by_appending():
    Vector = velkor.StdVec_QUIB_CollisionObjectPointer
    a, b = dornquib.CollisionObject(dornquib.Sphere(1.0)), velkor.CollisionObject(dornquib.Box(1.0, 1.0, 1.0))
    empty = Vector()
    assert empty.__getinitargs__() == () and empty.__getstate__() == ([],)
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        back = pickle.loads(pickle.dumps(empty, protocol))
        assert type(back) is Vector and len(back) == 0
    w = Vector()
    w.__setstate__(([a, None],))
    w.__setstate__(((b,),))  # any iterable; appends to what is there
    w.__setstate__(())
    assert len(w) == 3 and w[0] in w and w[1] is None and isinstance(w[2].collisionGeometry(), dornquib.Box)
    refused = [
        ("a vector holding addresses", lambda: pickle.dumps(w), TypeError),
        ("its state", lambda: w.__getstate__(), TypeError),
        ("an item that is no collision object", lambda: w.__setstate__(([a, 5],)), TypeError),
        ("a state that is no tuple", lambda: w.__setstate__([[a]]), TypeError),
        ("a list in place of the vector", lambda: Vector.__setstate__([], ([a],)), TypeError),
    ]
    for name, call, error in refused:
        with pytest.raises(error):
            call()
        assert len(w) == 3 and w[1] is None, name


@pytest.mark.parametrize("cls", [PLAIN[2], TREES[2]], ids=lambda c: c.__name__)
def test_a_geometry_data_of_another_model_is_refused(cls):
    model, gm = humanoid()
    gd = gm.createData()
    manager = cls(model, gm, gd)
    small = velkor.GeometryModel()
    small.addGeometryObject(velkor.GeometryObject(gm.geometryObjects[0]))
    with pytest.raises(ValueError, match="not built from"):
        manager.update(small.createData())
    assert manager.getGeometryData() == gd
    assert manager.check(velkor.CollisionCallBackDefault(gm, gd, False))


@pytest.mark.parametrize("cls", [PLAIN[4], TREES[4]], ids=lambda c: c.__name__)
def test_the_geometry_model_of_a_manager_stays_where_it_is(cls):
    # A manager keeps the address of its geometry model: it takes only one that stays in place, so what it
    # hands back builds geometry data and callbacks; an element of a vector is refused, for it too.
    model, gm = humanoid()
    gd = gm.createData()
    manager = cls(model, gm, gd)
    held = manager.getGeometryModel()
    del manager
    gc.collect()
    built = {
        "GeometryData": lambda g: velkor.GeometryData(g),
        "createData": lambda g: g.createData(),
        "callback": lambda g: velkor.CollisionCallBackDefault(g, gd, False),
        "manager": lambda g: cls(model, g, gd),
    }
    for name, build in built.items():
        made = build(held)
        assert made is not None, name
    again = cls(model, held, held.createData()).getGeometryModel()
    data = velkor.GeometryData(again)
    assert len(data.activeCollisionPairs) == len(gm.collisionPairs) and again == gm
    models = velkor.StdVec_GeometryModel([gm])
    for name, build in built.items():
        with pytest.raises(ValueError, match="an element of a vector"):
            build(models[0])
    assert len(models) == 1 and models[0] == gm
