"""Every number of the text archive of each archivable collision class changed in turn into -1, 0 and the
largest integers: each load is refused and leaves its target as it was, or reads an object that saves again;
a height field's node links and cells at the ends of their ranges are refused with their reason. Run by
`make sanitize`, where a range check that wraps shows as a read out of bounds. Needs only the collision
module."""
import re

import numpy as np
import pytest

import ostrel_pywrap as ostrel

from archive_objects import GEOMETRIES, OBJECTS


def small_mesh(cls, points_only=False):
    """Two triangles over four vertices, or a cloud of two points."""
    vertices = np.array([[0.0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]])[:2 if points_only else 4]
    model = cls()
    model.beginModel(0 if points_only else 2, len(vertices))
    model.addVertices(vertices)
    if not points_only:
        model.addTriangles(np.array([[0, 1, 2], [0, 1, 3]]))
    assert model.endModel() == 0
    return model


# Small objects of each archivable class, so that every number of each archive can be changed in turn.
SCANNED = ([(name, make) for name, make, _ in OBJECTS if name not in GEOMETRIES]
           + [(name, lambda cls=cls: small_mesh(cls)) for name, cls in
              (("BVHModelOBB", ostrel.BVHModelOBB), ("BVHModelOBBRSS", ostrel.BVHModelOBBRSS))]
           + [("point cloud", lambda: small_mesh(ostrel.BVHModelOBBRSS, points_only=True))]
           + [(name, lambda cls=cls: cls(1.0, 2.0, np.array([[0.0, 1, 2], [3, 4, 5], [6, 7, 8]]), -1.0))
              for name, cls in (("HeightFieldOBBRSS", ostrel.HeightFieldOBBRSS),
                                ("HeightFieldAABB", ostrel.HeightFieldAABB))])

# Each number becomes -1, 0 and the largest signed and unsigned 32-bit and 64-bit integers.
INTO = ["-1", "0", "2147483647", "4294967295", "9223372036854775807", "18446744073709551615"]


def is_number(token):
    try:
        float(token)
    except ValueError:
        return False
    return True


@pytest.mark.parametrize("name,make", SCANNED, ids=[name for name, _ in SCANNED])
def test_every_number_of_an_archive_changed_is_refused_or_reads_a_whole_object(name, make):
    tokens = make().saveToString().split(" ")
    target = type(make())()
    before = target.saveToString()
    for at, token in enumerate(tokens):
        if not is_number(token.strip()):
            continue
        for value in INTO:
            changed = " ".join(tokens[:at] + [token.replace(token.strip(), value)] + tokens[at + 1:])
            try:
                target.loadFromString(changed)
            except (RuntimeError, ValueError) as error:
                assert str(error), (at, value)
                assert target.saveToString() == before, (at, value)
            else:
                # What was read is whole: it saves again and reads back as it was read.
                again = type(target)()
                again.loadFromString(target.saveToString())
                assert again.saveToString() == target.saveToString(), (at, value)
                target = type(make())()


def with_field(xml, field, occurrence, value):
    """The XML archive with the `occurrence`-th element `field` (0: the first) holding `value`."""
    pattern = re.compile("<%s>[^<]*</%s>" % (field, field))
    match = list(pattern.finditer(xml))[occurrence]
    return xml[:match.start()] + "<%s>%s</%s>" % (field, value, field) + xml[match.end():]


# A height field's node links and cells at the ends of their ranges: the root's children at -1 (read as the
# largest index) and just below it, a child covering cells to the largest index.
HEIGHT_FIELD_CHANGES = [("first_child", 0, "-1", "a child index is out of range."),
                        ("first_child", 0, "18446744073709551614", "a child index is out of range."),
                        ("x_size", 1, "9223372036854775807", "a node's cells lie outside the grid."),
                        ("x_id", 1, "9223372036854775807", "a node's cells lie outside the grid.")]


@pytest.mark.parametrize("cls", [ostrel.HeightFieldOBBRSS, ostrel.HeightFieldAABB], ids=lambda c: c.__name__)
@pytest.mark.parametrize("field,occurrence,value,reason", HEIGHT_FIELD_CHANGES,
                         ids=["%s %d %s" % c[:3] for c in HEIGHT_FIELD_CHANGES])
def test_height_field_node_links_at_the_ends_of_their_range_are_refused(cls, field, occurrence, value, reason,
                                                                        tmp_path):
    path = str(tmp_path / "field.xml")
    cls(1.0, 2.0, np.arange(12.0).reshape(3, 4), -1.0).saveToXML(path, "field")
    with open(path) as f:
        xml = f.read()
    with open(path, "w") as f:
        f.write(with_field(xml, field, occurrence, value))
    target = cls()
    before = target.saveToString()
    with pytest.raises(ValueError, match=re.escape("HeightField: " + reason)):
        target.loadFromXML(path, "field")
    assert target.saveToString() == before
