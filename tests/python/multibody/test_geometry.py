"""Geometry objects, collision pairs, geometry models and data as a Python user sees them: placements of the
sample geometry models, the pair table through removals, lifetimes in any order of deletion, geometries
shared with the collision module, and the refusals."""
import copy
import gc
import pickle
import warnings
import weakref

import numpy as np
import pytest

import velkor
from velkor import (CollisionPair, GeometryData, GeometryModel, GeometryNoMaterial, GeometryObject,
                    GeometryPhongMaterial, SE3)
import dornquib

LARGEST = 2**64 - 1


def sphere_on(name, joint, radius=0.1):
    return GeometryObject(name, joint, SE3.Identity(), dornquib.Sphere(radius))


def four_objects():
    """Objects a, b, c, d on joints 1, 1, 2, 3, every pair among them added as (j, i), j > i."""
    gm = GeometryModel()
    for index, (name, joint) in enumerate([("a", 1), ("b", 1), ("c", 2), ("d", 3)]):
        assert gm.addGeometryObject(sphere_on(name, joint)) == index
    for i in range(4):
        for j in range(i + 1, 4):
            gm.addCollisionPair(CollisionPair(j, i))
    return gm


def expected_mapping(gm):
    table = -np.ones((gm.ngeoms, gm.ngeoms), dtype=np.int32)
    for k, pair in enumerate(gm.collisionPairs):
        table[pair.first, pair.second] = table[pair.second, pair.first] = k
    return table


# --- placements ---------------------------------------------------------------------------------------------


@pytest.mark.parametrize("name", ["manipulator", "humanoid", "fixed humanoid"])
def test_placements_compose_frames_and_object_placements(name):
    if name == "manipulator":
        model = velkor.buildSampleModelManipulator()
        gm = velkor.buildSampleGeometryModelManipulator(model)
    else:
        model = velkor.buildSampleModelHumanoid(name == "humanoid")
        gm = velkor.buildSampleGeometryModelHumanoid(model)
    assert gm.ngeoms == (6 if name == "manipulator" else 27)
    assert len(gm.collisionPairs) == 0 and (gm.collisionPairMapping == -1).all()
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    data, gd = model.createData(), gm.createData()
    velkor.updateGeometryPlacements(model, data, gm, gd, q)

    reference = model.createData()
    velkor.framesForwardKinematics(model, reference, q)
    before = [M.copy() for M in reference.oMi]
    from_data = GeometryData(gm)
    velkor.updateGeometryPlacements(model, reference, gm, from_data)
    assert all(a == b for a, b in zip(before, reference.oMi))  # the four-argument form leaves data alone
    for g, go in enumerate(gm.geometryObjects):
        frame = model.frames[go.parentFrame]
        assert go.parentJoint == frame.parentJoint, go.name
        expected = reference.oMf[go.parentFrame] * frame.placement.actInv(go.placement)
        assert gd.oMg[g].isApprox(expected, 1e-12), go.name
        assert from_data.oMg[g].isApprox(data.oMi[go.parentJoint] * go.placement, 1e-14), go.name


def test_placement_refusals(argument_error):
    model = velkor.buildSampleModelManipulator()
    gm = velkor.buildSampleGeometryModelManipulator(model)
    data, gd = model.createData(), gm.createData()
    with argument_error():
        velkor.updateGeometryPlacements(model, data, gd, gm)
    gd.oMg = velkor.StdVec_SE3()
    with pytest.raises(ValueError, match="wrong argument size: expected 6, got 0"):
        velkor.updateGeometryPlacements(model, data, gm, gd)
    gm.geometryObjects[0].parentJoint = model.njoints
    with pytest.raises(ValueError, match="hangs on joint 7"):
        velkor.updateGeometryPlacements(model, data, gm, gm.createData(), velkor.neutral(model))


# --- pair table -----------------------------------------------------------------------------------------------


@pytest.mark.parametrize("removed, names, pairs", [
    ("a", ["b", "c", "d"], [(1, 0), (2, 0), (2, 1)]),
    ("b", ["a", "c", "d"], [(1, 0), (2, 0), (2, 1)]),
    ("d", ["a", "b", "c"], [(1, 0), (2, 0), (2, 1)]),
])
def test_pair_table_after_object_removal(removed, names, pairs):
    gm = four_objects()
    gm.removeGeometryObject(removed)
    assert gm.ngeoms == 3
    assert [go.name for go in gm.geometryObjects] == names
    assert [(p.first, p.second) for p in gm.collisionPairs] == pairs
    assert (gm.collisionPairMapping == expected_mapping(gm)).all()


def test_pair_table_after_pair_removal_and_refusals(raises_exactly):
    gm = four_objects()
    gm.removeCollisionPair(CollisionPair(0, 1))
    gm.removeCollisionPair(CollisionPair(2, 3))
    assert (gm.collisionPairMapping == expected_mapping(gm)).all()
    assert gm.findCollisionPair(CollisionPair(3, 2)) == len(gm.collisionPairs) == 4
    assert gm.existCollisionPair(CollisionPair(0, 2)) and gm.findCollisionPair(CollisionPair(2, 0)) == 0
    before = gm.copy()
    with raises_exactly(ValueError, "The input pair.first is larger than the number of geometries contained in "
                                    "the GeometryModel"):
        gm.addCollisionPair(CollisionPair(4, 0))
    with raises_exactly(ValueError, "The input pair.second is larger than the number of geometries contained in "
                                    "the GeometryModel"):
        gm.removeCollisionPair(CollisionPair(0, 4))
    with raises_exactly(ValueError, "Object e does not belong to model"):
        gm.removeGeometryObject("e")
    with raises_exactly(ValueError, "wrong argument size: expected 4, got 5\nhint: Input map does not have the "
                                    "correct number of rows.\n"):
        gm.setCollisionPairs(np.zeros((5, 4), dtype=bool))
    self_pair = CollisionPair()
    self_pair.first = self_pair.second = 1
    with raises_exactly(ValueError, "The index of collision objects must not be equal."):
        gm.addCollisionPair(self_pair)
    assert gm == before

    lower = np.zeros((4, 4), dtype=bool)
    lower[3, 0] = lower[2, 1] = True
    gm.setCollisionPairs(lower)
    assert len(gm.collisionPairs) == 0
    gm.setCollisionPairs(lower, False)
    assert [(p.first, p.second) for p in gm.collisionPairs] == [(0, 3), (1, 2)]


def test_direct_edits_of_the_vectors_are_refused_not_read_past():
    gm = four_objects()
    gm.geometryObjects.append(sphere_on("e", 4))
    assert gm.ngeoms == 4 and len(gm.geometryObjects) == 5
    for call in (gm.addAllCollisionPairs, gm.createData, lambda: gm.addGeometryObject(sphere_on("f", 4))):
        with pytest.raises(ValueError, match="The GeometryModel is inconsistent"):
            call()
    del gm.geometryObjects[4]
    gm.collisionPairs.append(CollisionPair(0, 9))
    with pytest.raises(ValueError, match="The GeometryModel is inconsistent"):
        GeometryData(gm)
    del gm.collisionPairs[-1]
    assert len(gm.createData().activeCollisionPairs) == 6


@pytest.mark.parametrize("entry", [2, 99, -5])
def test_mapping_is_a_view_whose_entries_the_model_checks(entry):
    gm = four_objects()
    pair = CollisionPair(0, 1)
    gm.removeCollisionPair(pair)
    mapping = gm.collisionPairMapping
    assert mapping.dtype == np.int32 and mapping.shape == (4, 4) and mapping[0, 1] == -1
    mapping[0, 1] = mapping[1, 0] = entry  # written through: the table now names a pair for (0, 1)
    assert gm.existCollisionPair(pair) and gm.findCollisionPair(pair) == np.uint64(np.int32(entry))
    pairs = [(p.first, p.second) for p in gm.collisionPairs]
    with pytest.raises(ValueError, match="inconsistent"):  # no pair there, or another one
        gm.removeCollisionPair(pair)
    assert [(p.first, p.second) for p in gm.collisionPairs] == pairs and mapping[0, 1] == entry
    mapping[0, 1] = mapping[1, 0] = -1
    assert not gm.existCollisionPair(pair)
    before = mapping.copy()
    gm.addGeometryObject(sphere_on("e", 4))  # new storage for the table: the view keeps the old values
    assert np.array_equal(mapping, before) and not mapping.flags.writeable
    assert gm.collisionPairMapping.shape == (5, 5) and GeometryModel().collisionPairMapping.shape == (0, 0)


# --- lifetimes --------------------------------------------------------------------------------------------------


def test_references_keep_their_owners_alive():
    gm = four_objects()
    objects, pairs, gd = gm.geometryObjects, gm.collisionPairs, gm.createData()
    first = objects[0]
    del gm
    gc.collect()
    assert first.name == "a" and len(pairs) == 6 and objects[3].name == "d"
    radius, active = gd.radius, gd.activeCollisionPairs
    del gd
    gc.collect()
    radius.append(2.5)
    assert list(radius) == [2.5] and len(active) == 6

    go = GeometryObject.CreateCapsule(0.5, 2.0)
    scale, placement, geometry = go.meshScale, go.placement, go.geometry
    go.meshMaterial = GeometryPhongMaterial()
    material = go.meshMaterial
    emission = material.meshEmissionColor
    del go
    gc.collect()
    scale[0] = 3.0
    placement.translation = np.ones(3)
    material.meshShininess = 0.5
    assert geometry.radius == 0.5 and geometry.halfLength == 1.0 and emission[3] == 1.0


@pytest.mark.parametrize("make_data", [GeometryModel.createData, GeometryData])
def test_data_keeps_its_model_alive(make_data):
    model = velkor.buildSampleModelManipulator()
    gm = velkor.buildSampleGeometryModelManipulator(model)
    gm.addAllCollisionPairs()
    pairs = len(gm.collisionPairs)
    gd = make_data(gm)
    alive = weakref.ref(gm)
    del gm
    gc.collect()
    assert alive() is not None
    data = model.createData()
    velkor.updateGeometryPlacements(model, data, alive(), gd, velkor.neutral(model))
    effector = alive().geometryObjects[5]
    assert len(gd.activeCollisionPairs) == pairs
    assert gd.oMg[5].isApprox(data.oMi[effector.parentJoint] * effector.placement)
    del gd, effector  # the element keeps its vector, hence the model, alive too
    gc.collect()
    assert alive() is None


def test_data_refuses_a_model_whose_storage_may_move():
    models = velkor.StdVec_GeometryModel([four_objects()])
    for make in (GeometryData, GeometryModel.createData):
        with pytest.raises(ValueError, match="an element of a vector"):
            make(models[0])
    gd = GeometryData(models[0].copy())
    models.append(four_objects())
    assert len(gd.activeCollisionPairs) == 6


def test_element_proxies_never_read_past_the_vector():
    gm = four_objects()
    last = gm.geometryObjects[3]
    gm.removeGeometryObject("a")  # the vector shrinks without the indexing suite seeing it
    with pytest.raises(IndexError):
        last.name
    proxy = gm.geometryObjects[0]
    # A proxy's members follow the element wherever the vector's storage moves.
    placement = proxy.placement
    gm.addGeometryObject(sphere_on("f", 4))
    placement.translation = np.ones(3)
    assert np.allclose(gm.geometryObjects[0].placement.translation, 1)
    placement.translation[2] = 5.0
    assert gm.geometryObjects[0].placement.translation[2] == 5.0


# --- shared geometries ------------------------------------------------------------------------------------------


def test_geometry_shared_with_the_collision_module():
    capsule = dornquib.Capsule(0.1, 1.0)
    go = GeometryObject("g", 0, 0, SE3.Identity(), capsule)
    assert go.geometry is capsule
    capsule.radius = 0.3
    assert go.geometry.radius == 0.3
    go.geometry.radius = 0.4
    assert capsule.radius == 0.4
    gm = GeometryModel()
    gm.addGeometryObject(go)
    assert gm.geometryObjects[0].geometry is capsule
    copied, cloned = gm.copy(), gm.clone()
    capsule.halfLength = 2.0
    assert copied.geometryObjects[0].geometry.halfLength == 2.0
    assert cloned.geometryObjects[0].geometry.halfLength == 0.5
    assert copied == gm and cloned != gm
    del capsule, go
    gc.collect()
    assert gm.geometryObjects[0].geometry.radius == 0.4

    native = GeometryObject.CreateCapsule(0.5, 2.0)
    native.geometry.radius = 0.7  # a native geometry reached through a new Python object
    assert native.geometry.radius == 0.7 and copy.copy(native).geometry.radius == 0.7
    native.geometry = None
    assert native.geometry is None and native.clone().geometry is None


def test_none_where_a_geometry_is_required():
    with pytest.raises(TypeError, match="not None"):
        velkor.CollisionObject(None)
    with pytest.raises(TypeError, match="not None"):
        velkor.CollisionObject(None, SE3.Identity(), 3)
    sphere = dornquib.Sphere(1.0)
    M = SE3.Random()
    placed = velkor.CollisionObject(sphere, M, compute_local_aabb=False)
    assert isinstance(placed, dornquib.CollisionObject)
    assert np.allclose(placed.getRotation(), M.rotation) and np.allclose(placed.getTranslation(), M.translation)
    assert placed.collisionGeometry() is sphere


# --- geometry objects -----------------------------------------------------------------------------------------


def test_constructor_forms_and_defaults(argument_error):
    sphere, M = dornquib.Sphere(1.0), SE3.Random()
    full = GeometryObject("full", 2, 4, M, sphere)
    reduced = GeometryObject("reduced", 2, M, None)
    for go in (full, reduced):
        assert go.meshPath == "" and go.meshTexturePath == "" and not go.overrideMaterial
        assert list(go.meshScale) == [1, 1, 1] and list(go.meshColor) == [0, 0, 0, 1]
        assert isinstance(go.meshMaterial, GeometryNoMaterial) and not go.disableCollision
    assert (full.parentJoint, full.parentFrame) == (2, 4) and reduced.parentFrame == LARGEST
    assert reduced.geometry is None
    material = GeometryPhongMaterial(np.ones(4), np.zeros(4), 2.5)
    every = GeometryObject("all", 1, 0, M, sphere, "mesh.stl", np.full(3, 2.0), True, np.ones(4), "tex.png",
                           material)
    material.meshShininess = 0.0
    assert every.meshMaterial.meshShininess == 2.5 and every.meshTexturePath == "tex.png"
    with argument_error():
        GeometryObject("bad", 1, 0, M, sphere, "", np.ones(4))
    with pytest.raises(OverflowError):
        GeometryObject("neg", -1, M, sphere)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert GeometryObject("kw", 2, 4, placement=M, collision_geometry=sphere).parentFrame == 4


def test_older_constructor_orders_warn():
    sphere, M = dornquib.Sphere(1.0), SE3.Random()
    message = "This function has been marked as deprecated and will be removed in a future release."
    with pytest.warns(UserWarning, match=message) as caught:
        old_full = GeometryObject("o", 4, 2, sphere, M)
        old_reduced = GeometryObject("r", 2, collision_geometry=sphere, placement=M)
    assert len(caught) == 2
    assert (old_full.parentFrame, old_full.parentJoint) == (4, 2) and old_full.placement == M
    assert old_reduced.parentFrame == LARGEST and old_full.geometry is sphere
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning):
            GeometryObject("o", 4, 2, sphere, M)


def test_equality_copies_and_materials():
    go = GeometryObject.CreateCapsule(0.1, 1.0)
    assert go.geometry.halfLength == 0.5 and (go.name, go.parentJoint, go.parentFrame) == ("", 0, 0)
    assert go == go.copy() and go == go.clone() and not (go == 3) and go != 3
    assert go.__address__() == go.__address__() != go.copy().__address__()
    go.meshScale[0] = np.nan
    assert go == go and go != go.copy()
    other = go.copy()
    other.meshScale = np.ones(3)
    go.meshScale = np.ones(3)
    other.meshMaterial = GeometryPhongMaterial()
    assert go != other
    other.meshMaterial.meshShininess = 0.25  # in place
    assert other.meshMaterial.meshShininess == 0.25
    other.meshMaterial = GeometryNoMaterial()
    assert go == other
    with pytest.raises(TypeError):
        other.meshMaterial = None
    assert "Name: \t " not in str(go)


# --- collision pairs and data ----------------------------------------------------------------------------------


def test_collision_pairs(raises_exactly):
    assert (CollisionPair().first, CollisionPair().second) == (LARGEST, LARGEST)
    with raises_exactly(ValueError, "The index of collision objects must not be equal."):
        CollisionPair(3, 3)
    for a, b, equal in [((1, 2), (2, 1), True), ((1, 2), (1, 3), False), ((3, 1), (3, 1), True)]:
        assert (CollisionPair(*a) == CollisionPair(*b)) is equal and (CollisionPair(*a) != CollisionPair(*b)) is not equal
    assert str(CollisionPair(1, 2)) == repr(CollisionPair(1, 2)) == "collision pair (1,2)\n"
    assert not (CollisionPair(1, 2) == (1, 2))
    pair = CollisionPair(3, 1)
    twin = copy.deepcopy(pair)
    twin.first = 7
    assert pair.first == 3
    with pytest.raises(OverflowError):
        pair.second = -1


def test_geometry_data_activation_and_text(raises_exactly):
    gm = four_objects()
    gd = gm.createData()
    assert str(gd) == repr(gd) and str(gd).startswith("Number of collision pairs = 6\nPairs 0 active\n")
    assert str(gd).endswith("Number of geometry objects = 4\n")
    with raises_exactly(ValueError, "The input argument pair_id is larger than the number of collision pairs "
                                    "contained in activeCollisionPairs."):
        gd.activateCollisionPair(6)
    gd.deactivateCollisionPair(5)
    assert list(gd.activeCollisionPairs) == [True] * 5 + [False]
    upper = np.zeros((4, 4), dtype=bool)
    upper[0, 2] = True
    twin = gd.copy()
    gd.setActiveCollisionPairs(gm, upper)
    twin.setActiveCollisionPairs(gm, upper, True)
    assert list(gd.activeCollisionPairs) == [False, True, False, False, False, False] and gd == twin
    gd.setGeometryCollisionStatus(gm, 3, True)
    assert list(gd.activeCollisionPairs) == [False, True, True, False, True, True]
    with raises_exactly(ValueError, "The index of the geometry is not valid"):
        gd.setGeometryCollisionStatus(gm, 4, True)
    gm.removeCollisionPair(CollisionPair(0, 1))
    with raises_exactly(ValueError, "wrong argument size: expected 6, got 5\nhint: Current geometry data and the "
                                    "input geometry model are not conistent.\n"):
        gd.setActiveCollisionPairs(gm, upper)
    gd.radius.append(np.nan)
    twin.radius.append(np.nan)
    assert gd != twin and not (gd == 1)


def test_geometry_data_requests_and_security_margins(raises_exactly):
    gm = four_objects()
    gd = gm.createData()
    requests = gd.collisionRequests
    assert type(requests).__name__ == "StdVec_CollisionRequest" and len(requests) == 6
    assert len(gd.distanceRequests) == len(gd.distanceResults) == len(gd.collisionResults) == 6
    assert requests[0].num_max_contacts == 1 and gd.distanceResults[0].min_distance == np.finfo(float).max
    margins = np.zeros((4, 4))
    margins[0, 3], margins[3, 0] = 0.5, 0.25  # pair (3, 0) has index 2
    gd.setSecurityMargins(gm, margins, sync_distance_upper_bound=False)
    assert requests[2].security_margin == 0.5 and requests[2].distance_upper_bound == np.finfo(float).max
    gd.setSecurityMargins(gm, margins, False)
    assert requests[2].security_margin == requests[2].distance_upper_bound == 0.25
    gm.removeCollisionPair(CollisionPair(0, 1))
    with raises_exactly(ValueError, "wrong argument size: expected 6, got 5\nhint: Current geometry data and the "
                                    "input geometry model are not consistent.\n"):
        gd.setSecurityMargins(gm, margins)
    twin = gd.copy()
    assert twin == gd
    twin.collisionRequests[0].security_margin = 1.0
    assert twin != gd


# --- composition, vectors, archives ----------------------------------------------------------------------------


def test_composition_forms_return_geometry_models():
    model = velkor.buildSampleModelHumanoid(False)
    gm = velkor.buildSampleGeometryModelHumanoid(model)
    q = velkor.neutral(model)
    reduced, reduced_gm = velkor.buildReducedModel(model=model, geom_model=gm, list_of_joints_to_lock=[1, 2],
                                                   reference_configuration=q)
    assert reduced.njoints == model.njoints - 2 and reduced_gm.ngeoms == 27
    reduced, reduced_vector = velkor.buildReducedModel(model=model, list_of_geom_models=[gm, gm],
                                                       list_of_joints_to_lock=[1], reference_configuration=q)
    assert isinstance(reduced_vector, velkor.StdVec_GeometryModel) and len(reduced_vector) == 2
    reduced_vector.reserve(8)
    assert reduced_vector.id() == reduced_vector.id() != reduced_vector.copy().id()
    assert reduced_vector[1] == reduced_vector[0] and reduced_vector[0].copy() in reduced_vector and 3 not in reduced_vector
    arm = velkor.buildSampleModelManipulator()
    arm_gm = velkor.buildSampleGeometryModelManipulator(arm)
    joined, joined_gm = velkor.appendModel(model, arm, gm, arm_gm, model.getFrameId("head2_body"), SE3.Identity())
    assert joined_gm.ngeoms == 33 and joined.njoints == model.njoints + 6
    joined_gm.removeGeometryObject("effector_object")
    assert arm_gm.ngeoms == 6

    # Objects or frames the model does not have are refused, never looked up past the model's tables.
    arm_gm.geometryObjects[0].parentJoint = arm.njoints
    with pytest.raises(ValueError, match="hangs on joint 7"):
        velkor.appendModel(model, arm, gm, arm_gm, 0, SE3.Identity())
    with pytest.raises(ValueError, match="no BODY frame named \"rleg_shoulder1_body\""):
        velkor.buildSampleGeometryModelHumanoid(arm)


def test_model_archive_arguments_are_checked(tmp_path, raises_exactly):
    gm = four_objects()
    with raises_exactly(ValueError, "The following check on the input argument has failed: !tag_name.empty()"):
        gm.saveToXML(str(tmp_path / "gm.xml"), "")
    with raises_exactly(RuntimeError, "Pickle was not able to reconstruct the object from the loaded data.\nThe "
                                      "pickle data structure contains too many elements."):
        gm.__setstate__(())
    with raises_exactly(RuntimeError, "Pickle was not able to reconstruct the model from the loaded data.\nThe "
                                      "entry is not a string."):
        gm.__setstate__((42,))
    assert not list(tmp_path.iterdir()) and gm == four_objects()
