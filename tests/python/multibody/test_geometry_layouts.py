"""The layout of a geometry model's archives, written here value by value: ngeoms; the vector of geometry
objects (count, item version, and for each object its ModelItem part "base" ahead of the object itself, which
holds it again); the vector of collision pairs (count, item version, each pair holding "pair" with "first" and
"second"); the pair mapping (rows, cols, the coefficients column after column). Objects of class version 0 hold
no material; this library writes version 2, which adds the material after disableCollision.

Also the archives that this library wrote before that layout (tests/data/archives/earlier-*, kept as they were
written then): they load as they did.
"""
import pathlib
import struct

import numpy as np
import pytest

import ostrel_pywrap as ostrel
import velkor
from velkor import CollisionPair, GeometryModel, GeometryNoMaterial, GeometryObject, GeometryPhongMaterial, SE3

FIXTURES = pathlib.Path(__file__).resolve().parents[2] / "data" / "archives"
TURN = np.array([[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]])


def fixture_model():
    """Two objects without geometry, every field of the first set, a pair stored as (1, 0)."""
    gm = GeometryModel()
    first = GeometryObject("first", 1, 2, SE3(TURN, np.array([0.5, -1.0, 2.0])), None, "meshes/a.stl",
                           np.array([1.0, 2.0, 0.5]), True, np.array([0.25, 0.5, 0.75, 1.0]), "a.png")
    first.disableCollision = True
    gm.addGeometryObject(first)
    gm.addGeometryObject(GeometryObject("", 3, 7, SE3.Identity(), None))
    gm.addCollisionPair(CollisionPair(1, 0))
    return gm


# The members of each object as the layout stores them: the ModelItem part (name, parentFrame, parentJoint,
# translation, rotation column after column), then meshPath, meshScale, overrideMaterial, meshColor,
# meshTexturePath, disableCollision.
OBJECTS = [
    (("first", 2, 1, (0.5, -1.0, 2.0), (0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0)),
     ("meshes/a.stl", (1.0, 2.0, 0.5), 1, (0.25, 0.5, 0.75, 1.0), "a.png", 1)),
    (("", 7, 3, (0.0, 0.0, 0.0), (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0)),
     ("", (1.0, 1.0, 1.0), 0, (0.0, 0.0, 0.0, 1.0), "", 0)),
]
PAIRS = [(1, 0)]
MAPPING = (2, 2, (-1, 0, 0, -1))


class Text:
    """A text archive: one token per value after a blank; a string as its length, a blank, its characters;
    class information as the tracking level (0) and the class version."""

    def __init__(self):
        self.tokens = ["22 serialization::archive 18"]

    def open(self, name, version=None):
        if version is not None:
            self.tokens += ["0", str(version)]

    def close(self, name):
        pass

    def value(self, name, v, form=None):
        self.tokens.append(str(v))

    def doubles(self, name, values):
        self.tokens += ["%.17e" % x for x in values]

    def integers(self, name, values):
        self.tokens += [str(v) for v in values]

    def string(self, name, s):
        self.tokens.append("%d %s" % (len(s), s))

    def null_pointer(self):
        self.tokens.append("-1")

    def done(self):
        return (" ".join(self.tokens) + "\n").encode()


class Binary:
    """A binary archive: raw values in the machine's byte order (little-endian here): class information a
    tracking byte and a 4-byte version; sizes and lengths 8 bytes, item versions 4, a pointer's class id 2."""

    def __init__(self):
        self.bytes = struct.pack("<Q", 22) + b"serialization::archive" + struct.pack("<H", 18)
        self.bytes += bytes([4, 8, 4, 8]) + struct.pack("<i", 1)  # sizes of int, long, float, double; byte order

    def open(self, name, version=None):
        if version is not None:
            self.bytes += struct.pack("<BI", 0, version)

    def close(self, name):
        pass

    def value(self, name, v, form):
        self.bytes += struct.pack("<" + form, v)

    def doubles(self, name, values):
        self.bytes += struct.pack("<%dd" % len(values), *values)

    def integers(self, name, values):
        self.bytes += struct.pack("<%di" % len(values), *values)

    def string(self, name, s):
        self.bytes += struct.pack("<Q", len(s)) + s.encode()

    def null_pointer(self):
        self.bytes += struct.pack("<h", -1)

    def done(self):
        return self.bytes


class Xml:
    """An XML archive: an element per value named by its tag, one per line, indented by a tab per level; class
    information as attributes of the first element of each class, class ids numbered in order; arrays one
    "item" per value (an empty one an empty element)."""

    def __init__(self, tag):
        self.lines = ['<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>', "<!DOCTYPE boost_serialization>",
                      '<boost_serialization signature="serialization::archive" version="18">']
        self.depth = 0
        self.classes = 0
        self.tag = tag

    def line(self, text):
        self.lines.append("\t" * self.depth + text)

    def open(self, name, version=None):
        name = self.tag if self.depth == 0 else name
        if version is None:
            self.line("<%s>" % name)
        else:
            self.line('<%s class_id="%d" tracking_level="0" version="%d">' % (name, self.classes, version))
            self.classes += 1
        self.depth += 1

    def close(self, name):
        self.depth -= 1
        self.line("</%s>" % (self.tag if self.depth == 0 else name))

    def value(self, name, v, form=None):
        self.line("<%s>%s</%s>" % (name, v, name))

    def items(self, name, texts):
        if not texts:
            return self.value(name, "")
        self.line("<%s>" % name)
        self.depth += 1
        for text in texts:
            self.value("item", text)
        self.depth -= 1
        self.line("</%s>" % name)

    def doubles(self, name, values):
        self.items(name, ["%.17e" % x for x in values])

    def integers(self, name, values):
        self.items(name, [str(v) for v in values])

    def string(self, name, s):
        self.value(name, s)

    def null_pointer(self):
        self.line('<px class_id="-1"></px>')

    def done(self):
        return ("\n".join(self.lines) + "\n</boost_serialization>\n\n").encode()


def item(out, name, item_part, first):
    """A ModelItem part; `first`: the first of its class in the archive, with class information."""
    label, frame, joint, translation, rotation = item_part
    out.open(name, 0 if first else None)
    out.string("name", label)
    out.value("parentFrame", frame, "Q")
    out.value("parentJoint", joint, "Q")
    out.open("placement", 0 if first else None)
    out.doubles("translation", translation)
    out.doubles("rotation", rotation)
    out.close("placement")
    out.close(name)


def geometry_object(out, name, item_part, members, version, first, item_first):
    """A geometry object of class version `version` (2 adds the material, none here), without geometry;
    `first`: the first object of its class in the archive; `item_first`: the first ModelItem part."""
    out.open(name, version if first else None)
    item(out, "base", item_part, item_first)
    out.open("geometry", 1 if first else None)
    out.null_pointer()
    out.close("geometry")
    path, scale, override, color, texture, disable = members
    out.string("meshPath", path)
    out.open("meshScale", 0 if first else None)
    out.doubles("data", scale)
    out.close("meshScale")
    out.value("overrideMaterial", override, "B")
    out.open("meshColor", 0 if first else None)
    out.doubles("data", color)
    out.close("meshColor")
    out.string("meshTexturePath", texture)
    out.value("disableCollision", disable, "B")
    if version >= 1:
        out.value("kind", 0, "i")
    out.close(name)


def write(out, version, objects=OBJECTS, pairs=PAIRS, mapping=MAPPING):
    """A geometry model in the layout, its objects of class version `version`."""
    out.open("model", 0)
    out.value("ngeoms", len(objects), "Q")
    out.open("geometryObjects", 0)
    out.value("count", len(objects), "Q")
    out.value("item_version", version, "I")
    for k, (item_part, members) in enumerate(objects):
        # The ModelItem part from which the object is built, then the object, which holds it again.
        item(out, "base", item_part, first=k == 0)
        geometry_object(out, "item", item_part, members, version, first=k == 0, item_first=False)
    out.close("geometryObjects")
    out.open("collisionPairs", 0)
    out.value("count", len(pairs), "Q")
    out.value("item_version", 0, "I")
    for k, (first_index, second_index) in enumerate(pairs):
        out.open("item", 0 if k == 0 else None)
        out.open("pair", 0 if k == 0 else None)
        out.value("first", first_index, "Q")
        out.value("second", second_index, "Q")
        out.close("pair")
        out.close("item")
    out.close("collisionPairs")
    rows, cols, coefficients = mapping
    out.open("collisionPairMapping", 0)
    out.value("rows", rows, "q")
    out.value("cols", cols, "q")
    out.integers("data", coefficients)
    out.close("collisionPairMapping")
    out.close("model")
    return out.done()


def write_object(out, version):
    """The first object of the fixture model saved on its own."""
    geometry_object(out, "model", *OBJECTS[0], version, first=True, item_first=True)
    return out.done()


# Archive kind -> (a writer of the layout, save to a file, load from a file).
KINDS = {
    "text": (Text, lambda obj, f: obj.saveToText(f), lambda obj, f: obj.loadFromText(f)),
    "XML": (lambda: Xml("model"), lambda obj, f: obj.saveToXML(f, "model"), lambda obj, f: obj.loadFromXML(f, "model")),
    "binary": (Binary, lambda obj, f: obj.saveToBinary(f), lambda obj, f: obj.loadFromBinary(f)),
}


def written(path, archive):
    with open(path, "wb") as f:
        f.write(archive)
    return path


def test_model_archives_in_the_layout_load_and_what_is_written_is_that_layout(tmp_path):
    expected = fixture_model()
    path = str(tmp_path / "archive")
    for kind, (writer, save, load) in KINDS.items():
        save(expected, path)
        assert open(path, "rb").read() == write(writer(), 2), kind
        for version in (0, 2):
            loaded = velkor.buildSampleGeometryModelManipulator(velkor.buildSampleModelManipulator())
            load(loaded, written(path, write(writer(), version)))
            assert loaded == expected, (kind, version)
            assert [(o.parentJoint, o.parentFrame) for o in loaded.geometryObjects] == [(1, 2), (3, 7)]
            assert [(p.first, p.second) for p in loaded.collisionPairs] == PAIRS
            assert all(isinstance(o.meshMaterial, GeometryNoMaterial) for o in loaded.geometryObjects)
        # A model without geometry: after the header, 68 bytes in a binary archive.
        save(GeometryModel(), path)
        assert open(path, "rb").read() == write(writer(), 2, [], [], (0, 0, ())), kind
    assert len(write(Binary(), 0, [], [], (0, 0, ()))) - len(Binary().done()) == 68


def test_object_archives_in_the_layout_load_keeping_the_material_of_version_0(tmp_path):
    expected = fixture_model().geometryObjects[0]
    phong = GeometryPhongMaterial(np.array([0.5, 0.25, 0.125, 1.0]), np.array([1.0, 0.5, 0.25, 0.5]), 0.75)
    path = str(tmp_path / "archive")
    for kind, (writer, save, load) in KINDS.items():
        save(expected, path)
        assert open(path, "rb").read() == write_object(writer(), 2), kind
        for version, material in ((0, GeometryPhongMaterial), (2, GeometryNoMaterial)):
            target = GeometryObject("old", 9, 9, SE3.Random(), ostrel.Sphere(1.0))
            target.meshMaterial = phong
            load(target, written(path, write_object(writer(), version)))
            assert isinstance(target.meshMaterial, material), (kind, version)
            target.meshMaterial = GeometryNoMaterial()
            assert target == expected, (kind, version)


def earlier_model():
    """What the archives of tests/data/archives/earlier-* hold: two objects sharing a sphere, a box with a Phong
    material and every field set, an object without geometry; two pairs."""
    sphere = ostrel.Sphere(0.5)
    placement = SE3(TURN, np.array([0.5, -1.0, 2.0]))
    gm = GeometryModel()
    gm.addGeometryObject(GeometryObject("first", 1, 2, placement, sphere))
    gm.addGeometryObject(GeometryObject("second", 3, 4, SE3.Identity(), sphere))
    box = GeometryObject("box", 5, 6, placement, ostrel.Box(1.0, 2.0, 4.0), "meshes/box.stl",
                         np.array([1.0, 2.0, 0.5]), True, np.array([0.25, 0.5, 0.75, 1.0]), "box.png",
                         GeometryPhongMaterial(np.array([0.5, 0.25, 0.125, 1.0]), np.array([1.0, 0.5, 0.25, 0.5]),
                                               0.75))
    box.disableCollision = True
    gm.addGeometryObject(box)
    gm.addGeometryObject(GeometryObject("none", 7, 8, SE3.Identity(), None))
    gm.addCollisionPair(CollisionPair(0, 2))
    gm.addCollisionPair(CollisionPair(3, 1))
    return gm


EARLIER = {"text": ("txt", lambda obj, f, tag: obj.loadFromText(f)),
           "XML": ("xml", lambda obj, f, tag: obj.loadFromXML(f, tag)),
           "binary": ("bin", lambda obj, f, tag: obj.loadFromBinary(f))}


def test_archives_written_before_the_layout_still_load():
    expected = earlier_model()
    for kind, (suffix, load) in EARLIER.items():
        loaded = GeometryModel()
        load(loaded, str(FIXTURES / ("earlier-geometry-model." + suffix)), "model")
        assert loaded == expected, kind
        assert [type(o.meshMaterial) for o in loaded.geometryObjects] == [type(o.meshMaterial)
                                                                          for o in expected.geometryObjects], kind
        objects = loaded.geometryObjects
        objects[0].geometry.radius = 2.0  # one sphere, shared
        assert objects[1].geometry.radius == 2.0, kind
        obj = GeometryObject("", 0, 0, SE3.Identity(), None)
        load(obj, str(FIXTURES / ("earlier-geometry-object." + suffix)), "object")
        assert obj == expected.geometryObjects[2] and isinstance(obj.meshMaterial, GeometryPhongMaterial), kind
    # A pickle's state is the text archive: unpickled as pickle does, from the object's arguments and state.
    for stem, obj in (("model", expected), ("object", expected.geometryObjects[2])):
        unpickled = type(obj)(*obj.__getinitargs__())
        unpickled.__setstate__(((FIXTURES / ("earlier-geometry-%s.txt" % stem)).read_text(),))
        assert unpickled == obj, stem
