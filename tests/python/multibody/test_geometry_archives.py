"""Geometry objects and geometry models through text, XML, binary archives, buffers and pickles."""
import os
import pickle
import sys

import numpy as np
import pytest

import velkor
from velkor import CollisionPair, GeometryModel, GeometryNoMaterial, GeometryObject, GeometryPhongMaterial, SE3

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "collision"))
from archive_objects import OBJECTS  # noqa: E402

GEOMETRY_FACTORIES = [(name, make, same) for name, make, same in OBJECTS if name not in ("Transform3s", "AABB")]


def rich_object(name, geometry, phong=True):
    """An object whose every field differs from the defaults."""
    material = (GeometryPhongMaterial(np.array([0.1, 0.2, 0.3, 0.4]), np.array([0.5, 0.6, 0.7, 0.8]), 0.25)
                if phong else GeometryNoMaterial())
    obj = GeometryObject(name, 2, 3, SE3.Random(), geometry, "meshes/part.stl", np.array([1.0, 2.0, -3.0]), True,
                         np.array([0.9, 0.8, 0.7, 0.6]), "textures/part.png", material)
    obj.disableCollision = True
    return obj


def round_trips(obj, tmp_path):
    """The object loaded back through every archive kind, each into a fresh target."""
    def fresh():
        return type(obj)() if isinstance(obj, GeometryModel) else GeometryObject("", 0, 0, SE3.Identity(), None)

    loaded = {}
    target = fresh()
    target.loadFromString(obj.saveToString())
    loaded["string"] = target
    for kind, suffix in (("Text", "txt"), ("Binary", "bin")):
        path = str(tmp_path / ("object." + suffix))
        getattr(obj, "saveTo" + kind)(path)
        target = fresh()
        getattr(target, "loadFrom" + kind)(path)
        loaded[kind] = target
    path = str(tmp_path / "object.xml")
    obj.saveToXML(path, "geometry")
    target = fresh()
    target.loadFromXML(path, "geometry")
    loaded["XML"] = target
    for buffer in (velkor.serialization.StreamBuffer(), velkor.serialization.StaticBuffer(1 << 16)):
        obj.saveToBinary(buffer)
        target = fresh()
        target.loadFromBinary(buffer)
        loaded[type(buffer).__name__] = target
    loaded["pickle"] = pickle.loads(pickle.dumps(obj))
    return loaded


@pytest.mark.parametrize("name,make,same", GEOMETRY_FACTORIES, ids=[g[0] for g in GEOMETRY_FACTORIES])
def test_object_round_trips_with_every_field_material_and_geometry(name, make, same, tmp_path):
    obj = rich_object("part", make())
    for kind, loaded in round_trips(obj, tmp_path).items():
        assert loaded == obj, kind
        assert type(loaded.geometry) is type(obj.geometry) and same(loaded.geometry, obj.geometry), kind
        assert (loaded.parentJoint, loaded.parentFrame, loaded.disableCollision) == (2, 3, True), kind
        assert isinstance(loaded.meshMaterial, GeometryPhongMaterial) and loaded.meshMaterial.meshShininess == 0.25


def test_object_without_geometry_and_nonfinite_values(tmp_path):
    obj = rich_object("empty", None, phong=False)
    obj.meshColor = np.array([np.inf, -np.inf, 0.5, 1.0])
    for kind, loaded in round_trips(obj, tmp_path).items():
        assert loaded.geometry is None and loaded == obj, kind
        assert isinstance(loaded.meshMaterial, GeometryNoMaterial)


def sample_models():
    arm = velkor.buildSampleModelManipulator()
    humanoid = velkor.buildSampleModelHumanoid(True)
    return [velkor.buildSampleGeometryModelManipulator(arm), velkor.buildSampleGeometryModelHumanoid(humanoid)]


def test_sample_models_and_shared_geometry_round_trip(tmp_path):
    models = sample_models()
    shared = velkor.GeometryModel()
    box = OBJECTS[[o[0] for o in OBJECTS].index("Box")][1]()
    for index, (name, make, _) in enumerate(GEOMETRY_FACTORIES):
        shared.addGeometryObject(rich_object(name, make(), phong=index % 2 == 0))
    first = shared.addGeometryObject(rich_object("box1", box))
    second = shared.addGeometryObject(rich_object("box2", box))
    shared.addAllCollisionPairs()
    shared.removeCollisionPair(CollisionPair(1, 0))
    for gm in models + [shared, GeometryModel()]:
        for kind, loaded in round_trips(gm, tmp_path).items():
            assert loaded == gm and loaded.ngeoms == gm.ngeoms, kind
            assert np.array_equal(loaded.collisionPairMapping, gm.collisionPairMapping), kind
            assert [type(o.meshMaterial) for o in loaded.geometryObjects] == [type(o.meshMaterial) for o in gm.geometryObjects]
    for kind, loaded in round_trips(shared, tmp_path).items():
        objects = loaded.geometryObjects
        objects[first].geometry.halfSide = np.array([4.0, 5.0, 6.0])
        assert np.array_equal(objects[second].geometry.halfSide, [4.0, 5.0, 6.0])


def test_models_with_many_pairs_round_trip(tmp_path):
    # A text archive stores a pair as two short numbers: far fewer characters than the pair's 16 binary bytes.
    sphere = OBJECTS[[o[0] for o in OBJECTS].index("Sphere")][1]
    gm = GeometryModel()
    for i in range(8):
        gm.addGeometryObject(GeometryObject("s%d" % i, i + 1, 0, SE3.Identity(), sphere()))
    gm.addAllCollisionPairs()
    assert len(gm.collisionPairs) == 28
    for kind, loaded in round_trips(gm, tmp_path).items():
        assert loaded == gm, kind
        assert np.array_equal(loaded.collisionPairMapping, gm.collisionPairMapping), kind


def test_octree_cannot_be_saved_and_nothing_is_written(tmp_path):
    import ostrel_pywrap as ostrel
    tree = ostrel.makeOctree(np.array([[0.0, 0.0, 0.0], [1.0, 1.0, 1.0]]), 0.5)
    gm = GeometryModel()
    gm.addGeometryObject(rich_object("tree", tree))
    with pytest.raises(RuntimeError, match="^unregistered class - derived class not registered or exported$"):
        gm.saveToText(str(tmp_path / "tree.txt"))
    with pytest.raises(RuntimeError, match="^unregistered class - derived class not registered or exported$"):
        pickle.dumps(gm)
    assert not list(tmp_path.iterdir())


def two_objects():
    gm = GeometryModel()
    gm.addGeometryObject(rich_object("a", OBJECTS[[o[0] for o in OBJECTS].index("Sphere")][1]()))
    gm.addGeometryObject(rich_object("b", None))
    gm.addCollisionPair(CollisionPair(0, 1))
    return gm


def test_crafted_archives_are_refused_and_leave_the_target_as_it_was(tmp_path):
    text = two_objects().saveToString()
    extra_object = two_objects()
    extra_object.geometryObjects.append(rich_object("c", None))  # ngeoms 2, three objects
    bad_pair = two_objects()
    bad_pair.collisionPairs.append(CollisionPair(0, 5))
    cases = [
        (text.replace("::ostrel::Sphere", "::ostrel::Sphore"), RuntimeError, "unregistered class"),
        (extra_object.saveToString(), ValueError,
         r"geometry model whose ngeoms \(2\) differs from its number of geometry objects \(3\)"),
        (bad_pair.saveToString(), ValueError, r"invalid collision pair \(0, 5\) for 2 geometries"),
        (text[:-40], RuntimeError, "^input stream error$"),
    ]
    target = velkor.buildSampleGeometryModelManipulator(velkor.buildSampleModelManipulator())
    before = target.copy()
    for bad, error, message in cases:
        assert bad != text
        with pytest.raises(error, match=message):
            target.loadFromString(bad)
        assert target == before

    # An object count far beyond what the archive holds is refused before anything is reserved.
    path = tmp_path / "gm.bin"
    two_objects().saveToBinary(str(path))
    data = path.read_bytes()
    # After the header (40 bytes): the model's class information (5), ngeoms (8), the vector's (5), its count.
    at = 40 + 5 + 8 + 5
    assert data[at - 13:at - 5] == data[at:at + 8] == (2).to_bytes(8, "little")
    path.write_bytes(data[:at] + (1 << 40).to_bytes(8, "little") + data[at + 8:])
    with pytest.raises(RuntimeError, match="^input stream error - count %d exceeds what the archive holds$" % (1 << 40)):
        target.loadFromBinary(str(path))
    assert target == before

    obj = rich_object("x", None)
    fresh = obj.copy()
    with pytest.raises(RuntimeError, match="^input stream error$"):
        fresh.loadFromString(obj.saveToString().replace("textures/part.png", "textures/part.png 7 7", 1))
    assert fresh == obj


def test_binary_flag_bytes_other_than_zero_or_one_are_refused(tmp_path):
    obj = rich_object("flag", None, phong=False)
    obj.overrideMaterial = False
    path = tmp_path / "flag.bin"
    obj.saveToBinary(str(path))
    data = bytearray(path.read_bytes())
    # The disableCollision byte (1) comes after the texture path, before the material kind (int, 0).
    at = data.rindex(b"part.png") + len("part.png")
    assert data[at] == 1
    data[at] = 7
    path.write_bytes(bytes(data))
    target = obj.copy()
    with pytest.raises(ValueError, match="^The archive holds an invalid flag value for disableCollision$"):
        target.loadFromBinary(str(path))
    assert target == obj


def test_object_buffer_functions_of_the_serialization_submodule():
    obj = rich_object("part", velkor.buildSampleGeometryModelManipulator(
        velkor.buildSampleModelManipulator()).geometryObjects[0].geometry)
    S = velkor.serialization
    for buffer in (S.StreamBuffer(), S.StaticBuffer(1 << 16)):
        S.saveToBinary(obj, buffer)
        target = GeometryObject("", 0, 0, SE3.Identity(), None)
        S.loadFromBinary(target, buffer)
        assert target == obj
    short = S.StaticBuffer(1 << 16)
    S.saveToBinary(obj, short)
    short.reserve(40)
    target = GeometryObject("", 0, 0, SE3.Identity(), None)
    with pytest.raises(RuntimeError):
        S.loadFromBinary(target, short)
    assert target.name == "" and target.geometry is None
