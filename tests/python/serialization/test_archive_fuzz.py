"""Every archive of both modules cut short, in every medium: each load raises the archive error and leaves
its target as it was. Every archive that holds a pointer with each digit or byte changed: each load either
raises the archive error and leaves its target as it was, or gives an object whose geometries are geometries.

The objects hold every kind of content their archives have (each joint kind, each collision geometry kind
read through its pointer, query results); the cuts fall all over each archive, so that a load stops inside
each part. Run by `make sanitize`, where the leak checker shows that a failed load leaks nothing.
"""
import os
import pickle
import re
import sys

import numpy as np
import pytest

import velkor
from velkor import GeometryModel, GeometryObject, SE3

from test_model_archives import every_kind_model

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "collision"))
from archive_objects import OBJECTS, random_mesh  # noqa: E402

import ostrel_pywrap as ostrel  # noqa: E402

CUTS = 48  # per archive and medium: the first and the last bytes, and as many evenly spread between


def cut_points(length):
    ends = set(range(min(8, length))) | set(range(max(0, length - 24), length))
    return sorted(ends | {length * k // CUTS for k in range(1, CUTS)})


def geometry_model():
    """One object per collision geometry kind (meshes, height fields and polytopes among them), and two objects
    that share one geometry."""
    gm = GeometryModel()
    geometries = [make() for name, make, _ in OBJECTS if name not in ("Transform3s", "AABB")]
    geometries.append(geometries[0])
    for k, geometry in enumerate(geometries):
        gm.addGeometryObject(GeometryObject("g%d" % k, k % 3, SE3.Random(), geometry))
    gm.addAllCollisionPairs()
    return gm


def workspace():
    """A geometry model of overlapping geometries (a mesh and a polytope among them) and its workspace after
    collision and distance passes: every result holds contacts."""
    makes = dict((name, make) for name, make, _ in OBJECTS)
    gm = GeometryModel()
    for joint, name in enumerate(("Sphere", "Box", "Convex", "BVHModelOBBRSS")):
        gm.addGeometryObject(GeometryObject(name, joint, SE3.Identity(), makes[name]()))
    gm.addAllCollisionPairs()
    gd = gm.createData()
    assert velkor.computeCollisions(gm, gd, False)
    velkor.computeDistances(gm, gd)
    assert all(result.numContacts() for result in gd.collisionResults)
    return gm, gd


def computed_data():
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q = velkor.integrate(model, velkor.neutral(model), np.linspace(-1.0, 1.0, model.nv))
    velkor.computeAllTerms(model, data, q, np.linspace(0.5, -0.5, model.nv))
    return model, data


def cases():
    """(name, saved object, a fresh target for it)."""
    model, data = computed_data()
    gm, gd = workspace()
    listed = [("Model", every_kind_model(), velkor.Model),
              ("Data", data, model.createData),
              ("GeometryModel", geometry_model(), GeometryModel),
              ("GeometryData", gd, gm.createData)]
    listed += [(name, make(), lambda make=make: type(make())()) for name, make, _ in OBJECTS]
    return listed


CASES = cases()


def media(obj, tmp_path):
    """(medium, archive, load of a prefix of it into a target)."""
    def through_file(suffix, load):
        def run(target, prefix):
            path = str(tmp_path / ("cut." + suffix))
            with open(path, "wb") as f:
                f.write(prefix)
            load(target, path)
        return run

    text_path, xml_path, binary_path = (str(tmp_path / name) for name in ("a.txt", "a.xml", "a.bin"))
    obj.saveToText(text_path)
    obj.saveToXML(xml_path, "fuzzed")
    obj.saveToBinary(binary_path)
    listed = [("string", obj.saveToString().encode(), lambda t, p: t.loadFromString(p.decode())),
              ("text", open(text_path, "rb").read(), through_file("txt", lambda t, f: t.loadFromText(f))),
              ("XML", open(xml_path, "rb").read(), through_file("xml", lambda t, f: t.loadFromXML(f, "fuzzed"))),
              ("binary", open(binary_path, "rb").read(), through_file("bin", lambda t, f: t.loadFromBinary(f)))]
    if hasattr(obj, "__getstate__") and not isinstance(obj, velkor.GeometryData):
        state = obj.__getstate__()
        text = next(s for s in state if isinstance(s, (str, bytes)))
        at = state.index(text)
        raw = text.encode() if isinstance(text, str) else text

        def set_state(target, prefix, state=state, at=at, as_str=isinstance(text, str)):
            cut = list(state)
            cut[at] = prefix.decode() if as_str else prefix
            target.__setstate__(tuple(cut))
        listed.append(("pickle", raw, set_state))
    return listed


@pytest.mark.parametrize("name,obj,fresh", CASES, ids=[c[0] for c in CASES])
def test_every_cut_archive_is_refused_and_leaves_the_target(name, obj, fresh, tmp_path):
    for medium, archive, load in media(obj, tmp_path):
        target = fresh()
        before = target.saveToString()
        for cut in cut_points(len(archive)):
            try:
                load(target, archive[:cut])
            except (RuntimeError, ValueError) as error:
                assert str(error), (medium, cut)
                assert target.saveToString() == before, (medium, cut)
            else:
                # Only a cut within the last number of a text archive or the last line break may still read.
                assert cut >= len(archive) - 24, (medium, cut)
                target = fresh()


def sphere_object():
    return GeometryObject("s", 1, 0, SE3.Identity(), ostrel.Sphere(0.1))


def small_geometry_model(geometries):
    gm = GeometryModel()
    for k, geometry in enumerate(geometries):
        gm.addGeometryObject(GeometryObject("g%d" % k, k + 1, 0, SE3.Identity(), geometry))
    gm.addAllCollisionPairs()
    return gm


def pointer_cases():
    """(name, saved object, a fresh target for it): the archives that hold pointers, small. The model's two
    objects share one sphere (the second pointer refers back to the first object), the third has no geometry."""
    sphere = ostrel.Sphere(0.5)
    shared = small_geometry_model((sphere, sphere, None))
    pair = small_geometry_model((sphere, None))
    mesh = random_mesh(ostrel.BVHModelOBBRSS, 3, 1)
    return [("GeometryObject", sphere_object(), lambda: GeometryObject("", 0, 0, SE3.Identity(), None)),
            ("GeometryObject with a mesh", GeometryObject("m", 1, 0, SE3.Identity(), mesh),
             lambda: GeometryObject("", 0, 0, SE3.Identity(), None)),
            ("GeometryModel sharing a sphere", shared, GeometryModel),
            ("GeometryData", pair.createData(), pair.createData),
            ("BVHModelOBBRSS", mesh, ostrel.BVHModelOBBRSS)]


POINTER_CASES = pointer_cases()

# A double of a text or XML archive: a digit changed in it only ever makes another double (or one too large,
# which the number tests refuse), never another layout.
DOUBLE = re.compile(rb"-?[0-9]\.[0-9]+e[-+][0-9]+")


def changed_digits(archive, into=b"0123456789"):
    """The archive with one digit changed into each other digit of `into`, for every digit outside the doubles:
    each class id, object id, tracking level, version, count, length, index and flag."""
    doubles = set()
    for match in DOUBLE.finditer(archive):
        doubles.update(range(match.start(), match.end()))
    for at, digit in enumerate(archive):
        if 48 <= digit <= 57 and at not in doubles:
            for other in into:
                if other != digit:
                    yield at, archive[:at] + bytes([other]) + archive[at + 1:]


def changed_bytes(archive):
    """The archive with one byte changed, for every byte: into 0, 1 and 255."""
    for at, byte in enumerate(archive):
        for other in sorted({0, 1, 255} - {byte}):
            yield at, archive[:at] + bytes([other]) + archive[at + 1:]


def saved_binary(obj):
    """The object's binary archive (its text may not be valid UTF-8, as a changed byte can leave a name)."""
    buffer = velkor.serialization.StreamBuffer()
    (obj.saveToBinary if hasattr(obj, "createData") or isinstance(obj, (GeometryObject, velkor.GeometryData))
     else obj.saveToBuffer)(buffer)
    return buffer.tobytes()


def geometries_of(obj):
    if isinstance(obj, GeometryObject):
        return [obj.geometry]
    if isinstance(obj, GeometryModel):
        return [o.geometry for o in obj.geometryObjects]
    return []


@pytest.mark.parametrize("name,obj,fresh", POINTER_CASES, ids=[c[0] for c in POINTER_CASES])
def test_every_digit_and_byte_changed_is_refused_or_reads_sound_objects(name, obj, fresh, tmp_path):
    for medium, archive, load in media(obj, tmp_path):
        # In a string or a pickle every other digit; through a file, which reads the same archive from another
        # stream at ten times the cost, the small values of identifiers, levels and flags, and a large one.
        if medium == "binary":
            changes = changed_bytes(archive)
        else:
            changes = changed_digits(archive, b"0123456789" if medium in ("string", "pickle") else b"0129")
        target = fresh()
        before = saved_binary(target)
        for at, changed in changes:
            try:
                load(target, changed)
            except (RuntimeError, ValueError) as error:
                assert str(error), (medium, at)
                assert saved_binary(target) == before, (medium, at)
            else:
                # Whatever was read is whole: its geometries answer as geometries and the object saves again.
                for geometry in geometries_of(target):
                    assert geometry is None or geometry.getObjectType() in ostrel.OBJECT_TYPE.values.values()
                saved_binary(target)
                target = fresh()
                before = saved_binary(target)
