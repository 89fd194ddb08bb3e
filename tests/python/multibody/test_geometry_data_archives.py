"""The workspace of a geometry model through text, XML, binary archives and buffers; loads refuse the
workspaces of other models and crafted archives, leaving the target as it was."""
import re
import xml.etree.ElementTree as ET

import numpy as np
import pytest

import velkor
from velkor import CollisionPair, GeometryModel, GeometryObject, SE3
import dornquib

MEMBERS = ["oMg", "activeCollisionPairs", "distanceRequests", "distanceResults", "collisionRequests",
           "collisionResults", "radius", "collisionPairIndex", "innerObjects", "outerObjects"]


def humanoid_workspace():
    """The humanoid's workspace after collision, distance and radius passes, with some pairs inactive."""
    model = velkor.buildSampleModelHumanoid()
    gm = velkor.buildSampleGeometryModelHumanoid(model)
    gm.addAllCollisionPairs()
    gd = gm.createData()
    for k in range(0, len(gm.collisionPairs), 5):
        gd.deactivateCollisionPair(k)
    gd.collisionRequests[3].security_margin = 0.25
    gd.distanceRequests[4].enable_signed_distance = False
    q = velkor.neutral(model)
    assert velkor.computeCollisions(model, model.createData(), gm, gd, q)
    velkor.computeDistances(model, model.createData(), gm, gd, q)
    velkor.computeBodyRadius(model, gm, gd)
    gd.radius[0] = float("inf")
    return gm, gd


def small_workspace(npairs):
    """Three spheres on joints 0, 1, 2 and the first `npairs` of their pairs."""
    gm = GeometryModel()
    for joint in range(3):
        gm.addGeometryObject(GeometryObject("s%d" % joint, joint, SE3.Identity(), dornquib.Sphere(0.5)))
    for pair in [(0, 1), (0, 2), (1, 2)][:npairs]:
        gm.addCollisionPair(CollisionPair(*pair))
    return gm, gm.createData()


def loads(gd, tmp_path):
    """(name, load into target) for every archive kind, each holding what `gd` held when called."""
    text, xml_path, binary_path = str(tmp_path / "gd.txt"), str(tmp_path / "gd.xml"), str(tmp_path / "gd.bin")
    gd.saveToText(text)
    gd.saveToXML(xml_path, "workspace")
    gd.saveToBinary(binary_path)
    string = gd.saveToString()
    stream, static = velkor.serialization.StreamBuffer(), velkor.serialization.StaticBuffer(1 << 22)
    gd.saveToBinary(stream)
    velkor.serialization.saveToBinary(gd, static)

    return [("text", lambda t: t.loadFromText(text)),
            ("string", lambda t: t.loadFromString(string)),
            ("XML", lambda t: t.loadFromXML(xml_path, "workspace")),
            ("binary", lambda t: t.loadFromBinary(binary_path)),
            ("stream", lambda t: t.loadFromBinary(stream)),
            ("static", lambda t: velkor.serialization.loadFromBinary(t, static))]


def test_round_trips_keep_every_member_and_the_functors(tmp_path):
    gm, gd = humanoid_workspace()
    assert gd.collisionPairIndex > 0 and any(result.numContacts() for result in gd.collisionResults)
    for name, load in loads(gd, tmp_path):
        target = gm.createData()
        functor = target.collision_functors[7]
        load(target)
        # The results name no geometry once loaded (archives store none): the workspace is equal all the same.
        assert target == gd, name
        assert target.collisionRequests[3].security_margin == 0.25, name
        assert not target.distanceRequests[4].enable_signed_distance, name
        assert len(target.collision_functors) == len(gm.collisionPairs)
        assert target.collision_functors[7].getGeometryObject1() == functor.getGeometryObject1()
        # The loaded workspace works with its model.
        assert velkor.computeCollisions(gm, target) == velkor.computeCollisions(gm, gd)


def test_workspaces_compare_by_their_results_not_by_where_the_geometries_are():
    model = velkor.buildSampleModelHumanoid()
    gm = velkor.buildSampleGeometryModelHumanoid(model)
    gm.addAllCollisionPairs()
    q = velkor.neutral(model)
    workspaces = []
    for geometry_model in (gm, gm.clone()):
        gd = geometry_model.createData()
        assert velkor.computeCollisions(model, model.createData(), geometry_model, gd, q)
        velkor.computeDistances(model, model.createData(), geometry_model, gd, q)
        workspaces.append(gd)
    assert workspaces[0] == workspaces[1]
    workspaces[1].distanceResults[0].min_distance += 1.0
    assert workspaces[0] != workspaces[1]


def test_layout_xml_members_in_record_order_and_empty_binary_size(tmp_path):
    gm, gd = small_workspace(3)
    path = str(tmp_path / "gd.xml")
    gd.saveToXML(path, "workspace")
    root = ET.parse(path).getroot()
    assert [child.tag for child in root.find("workspace")] == MEMBERS
    # An empty workspace takes 143 bytes after the archive header (an empty vector of doubles: 8 bytes).
    header = velkor.serialization.StreamBuffer()
    velkor.serialization.saveToBinary(velkor.StdVec_Double(), header)
    empty = velkor.serialization.StreamBuffer()
    GeometryModel().createData().saveToBinary(empty)
    assert empty.size() - (header.size() - 8) == 143


def test_workspaces_of_other_models_are_refused(tmp_path):
    _, five = humanoid_workspace()
    gm2, two = small_workspace(2)
    _, zero = small_workspace(0)
    _, three = small_workspace(3)
    for source in (five, zero, three):
        for name, load in loads(source, tmp_path):
            target = gm2.createData()
            before = target.copy()
            with pytest.raises(ValueError, match="another geometry model"):
                load(target)
            assert target == before and len(target.collision_functors) == 2, name


def test_crafted_archives_raise_and_leave_the_target(tmp_path):
    gm, gd = small_workspace(3)
    gd.oMg[0] = SE3(np.eye(3), np.array([10.0, 0.0, 0.0]))  # only pair (1, 2) collides
    assert velkor.computeCollisions(gm, gd) and gd.collisionPairIndex == 2
    path = str(tmp_path / "gd.xml")
    gd.saveToXML(path, "workspace")
    xml = open(path).read()
    outer = xml.index("<outerObjects")
    text = gd.saveToString()
    tokens = text.split(" ")

    def edited_xml(old, new, start=0):
        assert old in xml[start:]
        return xml[:start] + xml[start:].replace(old, new, 1)

    other_model = "^The archive holds a GeometryData of another geometry model: "
    cases = [
        ("pair index past the pairs", "xml",
         edited_xml("<collisionPairIndex>2</collisionPairIndex>", "<collisionPairIndex>3</collisionPairIndex>"),
         ValueError, other_model + "collisionPairIndex 3 is past its 3 pairs$"),
        ("map index past the geometries", "xml", edited_xml("<item>2</item>", "<item>9</item>", outer), ValueError,
         other_model + "its object maps name geometry 9 of 3$"),
        ("members out of order", "xml", edited_xml("<radius", "<radiuz").replace("</radius>", "</radiuz>"),
         RuntimeError, "^XML start/end tag mismatch - radius$"),
        ("newer class version", "text", re.sub(r"^(22 serialization::archive \d+ 0) 0", r"\1 1", text),
         RuntimeError, "^class version velkor::GeometryData$"),
        ("cut short", "text", " ".join(tokens[: len(tokens) // 2]), RuntimeError, "^input stream error$"),
        ("not a number", "text", " ".join(tokens[:-3] + ["x"] + tokens[-2:]), RuntimeError, "^input stream error$"),
    ]
    for name, kind, archive, error, message in cases:
        target = gm.createData()
        before = target.copy()
        with pytest.raises(error, match=message):
            if kind == "xml":
                with open(path, "w") as f:
                    f.write(archive)
                target.loadFromXML(path, "workspace")
            else:
                target.loadFromString(archive)
        assert target == before, name
