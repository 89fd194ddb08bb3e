"""Archives of meshes, polytopes and height fields whose parts disagree: every number of their text archives
changed in turn (a triangle's vertex, a node's child or cell range, each byte of a node's volume, a count, a
warm start, the class information, a vertex, a height, a grid point, a centre): each load is refused and
leaves its target as it was, or reads an object that answers distance and collision queries as one built
afresh from what was read (its vertices and triangles, its points and faces, its dimensions and heights).
Then the faults seen to load, each refused by name."""
import re

import numpy as np
import pytest

import ostrel_pywrap as col

TETRAHEDRON = np.array([[0.0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]])
FACES = [(0, 1, 2), (0, 1, 3), (0, 2, 3), (1, 2, 3)]
HEIGHTS = np.array([[0.0, 0.3, 0.1], [0.2, 0.5, -0.1], [0.4, 0.0, 0.2]])


def mesh(cls, vertices=TETRAHEDRON, faces=FACES):
    model = cls()
    model.beginModel(len(faces), len(vertices))
    model.addVertices(np.asarray(vertices, dtype=float))
    model.addTriangles(np.asarray(faces, dtype=np.int64).reshape(-1, 3))
    assert model.endModel() == 0
    return model


def convex(points=TETRAHEDRON, faces=FACES):
    vertices, triangles = col.StdVec_Vec3s(), col.StdVec_Triangle()
    for point in points:
        vertices.append(np.asarray(point, dtype=float))
    for face in faces:
        triangles.append(col.Triangle(*(int(k) for k in face)))
    return col.Convex(vertices, triangles)


def rebuilt(obj):
    """An object of the same class built afresh from the primary parts of `obj` (and a polytope's swept-sphere
    radius)."""
    if isinstance(obj, col.Convex):
        fresh = convex(obj.points(), [[obj.polygons(f)[k] for k in range(3)] for f in range(obj.num_polygons)])
        fresh.setSweptSphereRadius(obj.getSweptSphereRadius())
        return fresh
    if isinstance(obj, (col.HeightFieldOBBRSS, col.HeightFieldAABB)):
        return type(obj)(obj.getXDim(), obj.getYDim(), obj.getHeights(), obj.getMinHeight())
    if obj.num_vertices == 0:
        return type(obj)()
    triangles = [[obj.tri_indices(t)[k] for k in range(3)] for t in range(obj.num_tris)]
    return mesh(type(obj), obj.vertices(), triangles)


OBJECTS = {
    "BVHModelOBB": lambda: mesh(col.BVHModelOBB),
    "BVHModelOBBRSS": lambda: mesh(col.BVHModelOBBRSS),
    "Convex": convex,
    "HeightFieldOBBRSS": lambda: col.HeightFieldOBBRSS(1.0, 1.0, HEIGHTS, -0.5),
    "HeightFieldAABB": lambda: col.HeightFieldAABB(1.0, 1.0, HEIGHTS, -0.5),
}


def _placements(seed, low, high, count=12):
    rng = np.random.default_rng(seed)
    placed = []
    for _ in range(count):
        q = rng.normal(size=4)
        q /= np.linalg.norm(q)
        rotation = col.Quaternion(*q).toRotationMatrix()
        placed.append(col.Transform3s(rotation, rng.uniform(low, high)))
    return placed


# A sphere and a box around each object, from well apart to deep inside.
PROBES = [col.Sphere(0.15), col.Box(0.3, 0.2, 0.25)]
PLACEMENTS = {"mesh": _placements(7, [-0.4] * 3, [1.2] * 3),
              "field": _placements(8, [-0.7, -0.7, -0.6], [0.7, 0.7, 0.8])}


def answers(obj):
    """Signed distance and collision verdict of each probe at each placement, or the error of the queries
    (an empty mesh is not built)."""
    placements = PLACEMENTS["field" if isinstance(obj, (col.HeightFieldOBBRSS, col.HeightFieldAABB)) else "mesh"]
    found = []
    try:
        for probe in PROBES:
            for placement in placements:
                result = col.DistanceResult()
                col.distance(obj, col.Transform3s(), probe, placement, col.DistanceRequest(), result)
                collision = col.CollisionResult()
                col.collide(obj, col.Transform3s(), probe, placement, col.CollisionRequest(), collision)
                found.append((result.min_distance, collision.isCollision()))
    except ValueError as error:
        return str(error)
    return found


def same_answers(found, expected):
    if isinstance(found, str) or isinstance(expected, str):
        return found == expected
    # A verdict at touching may go either way with rounding; a distance agrees to rounding.
    return all(abs(d - e) <= 1e-9 and (hit == expected_hit or abs(e) < 1e-6)
               for (d, hit), (e, expected_hit) in zip(found, expected))


# A number of a text archive: an integer (never part of a double's digits or exponent), or a double.
NUMBER = re.compile(r"(?<![0-9.e+\-])-?[0-9]+(?![0-9.e])|-?[0-9]\.[0-9]+e[-+][0-9]+")


def changes(token):
    """An integer one up and one down; a double moved by 0.5 either way, by one part in 10^12, and to 1e20 either
    side (a volume that still holds its elements, so far out that rounding loses them in a query's walk)."""
    if "e" not in token:
        return [str(int(token) + 1), str(int(token) - 1)]
    x = float(token)
    return ["%.17e" % y for y in (x + 0.5, x - 0.5, x * (1 + 1e-12), 1e20, -1e20)]


@pytest.mark.parametrize("name", sorted(OBJECTS))
def test_every_number_changed_is_refused_or_answers_as_a_fresh_object(name):
    archive = OBJECTS[name]().saveToString()
    cls = type(OBJECTS[name]())
    before = cls().saveToString()
    counts = {"refused": 0, "accepted": 0}
    for match in NUMBER.finditer(archive):
        for change in changes(match.group()):
            changed = archive[:match.start()] + change + archive[match.end():]
            target = cls()
            try:
                target.loadFromString(changed)
            except (RuntimeError, ValueError) as error:
                assert str(error), (match.start(), change)
                assert target.saveToString() == before, (match.start(), change)
                counts["refused"] += 1
                continue
            counts["accepted"] += 1
            assert same_answers(answers(target), answers(rebuilt(target))), (match.start(), change, match.group())
    assert counts["refused"] > 0 and counts["accepted"] > 0, counts


# (what, object, a change of its text archive, the refusal): the changes seen to load before, and their kin.
REPORTED = [
    ("a triangle's vertex changed within range", "BVHModelOBBRSS",
     (" 0 1 2 0 1 3 0 2 3 1 2 3 ", " 0 1 2 0 1 3 1 2 3 1 2 3 "),
     "BVH model: the bounding volume of node 1 does not hold vertex 1 of triangle 2."),
    ("a height raised", "HeightFieldOBBRSS",
     ("2.99999999999999989e-01 5.00000000000000000e-01", "2.99999999999999989e-01 9.00000000000000022e-01"),
     "HeightField: max_height is not the highest height."),
    ("a height lowered below the base", "HeightFieldAABB",
     ("1.00000000000000006e-01 -1.00000000000000006e-01", "1.00000000000000006e-01 -7.00000000000000067e-01"),
     "HeightField: min_height lies above the lowest height."),
    ("a mesh's local box narrowed", "BVHModelOBB",
     ("8.66025403784438597e-01 0 0 0.00000000000000000e+00 0.00000000000000000e+00 0.00000000000000000e+00 1.00000000000000000e+00", "8.66025403784438597e-01 0 0 0.00000000000000000e+00 0.00000000000000000e+00 0.00000000000000000e+00 1.00000000000000002e-03"),
     "BVH model: the local box (aabb_local) does not hold vertex 1."),
    ("a mesh's local sphere shrunk", "BVHModelOBBRSS",
     ("8.66025403784438597e-01 0 0 ", "5.00000000000000000e-01 0 0 "),
     "BVH model: the local sphere (aabb_center, aabb_radius) does not hold vertex 0."),
]


@pytest.mark.parametrize("what,name,change,message", REPORTED, ids=[r[0] for r in REPORTED])
def test_reported_disagreements_are_refused_by_name(what, name, change, message):
    obj = OBJECTS[name]()
    text = obj.saveToString()
    old, new = change
    assert text.count(old) == 1, old
    target = type(obj)()
    before = target.saveToString()
    with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
        target.loadFromString(text.replace(old, new))
    assert target.saveToString() == before


@pytest.mark.parametrize("cls", [col.BVHModelOBB, col.BVHModelOBBRSS])
def test_a_mesh_with_a_point_not_finite_reads_back_as_saved(cls, tmp_path):
    # No volume holds such a point, so the load fits the volumes again from what it read, as building does.
    vertices = TETRAHEDRON.copy()
    vertices[3] = [np.nan, 0.5, np.inf]
    obj = mesh(cls, vertices)
    path = str(tmp_path / "mesh.xml")
    obj.saveToXML(path, "mesh")
    for load in (lambda t: t.loadFromString(obj.saveToString()), lambda t: t.loadFromXML(path, "mesh")):
        target = cls()
        load(target)
        assert target.saveToString() == obj.saveToString()


def test_a_node_volume_that_misses_the_solid_below_its_cells_is_refused(tmp_path):
    # In the XML archive, the top of the last node's box lowered from 0.5 to 0.1.
    path = str(tmp_path / "field.xml")
    OBJECTS["HeightFieldAABB"]().saveToXML(path, "field")
    with open(path) as f:
        xml = f.read()
    top = xml.rindex("<max_>")
    for _ in range(3):
        top = xml.index("<item>", top) + len("<item>")
    end = xml.index("</item>", top)
    assert xml[top:end] == "5.00000000000000000e-01"
    with open(path, "w") as f:
        f.write(xml[:top] + "1.0e-01" + xml[end:])
    target = col.HeightFieldAABB()
    with pytest.raises(ValueError, match="^HeightField: the bounding volume of node 6 does not hold the solid "
                                         "below its cells.$"):
        target.loadFromXML(path, "field")


def test_a_polytope_derives_its_centre_from_its_vertices():
    # An archive's centre off the vertices' mean: the polytope loads with its vertices' own, as its
    # constructor derives it (a warm start naming another vertex is among the integers changed above).
    obj = convex()
    text = obj.saveToString()
    tokens = text.split(" ")
    doubles = [k for k, token in enumerate(tokens) if "e" in token and token[-1].isdigit()]
    tokens[doubles[-1]] = "7.00000000000000000e+00"  # the centre's z, the last number written
    loaded = col.Convex()
    loaded.loadFromString(" ".join(tokens))
    assert np.array_equal(loaded.center, obj.center) and loaded.saveToString() == text


def _with_face_planes(normals, offsets):
    """The tetrahedron's text archive with face planes inserted after its points (this build makes none)."""
    tokens = convex().saveToString().split(" ")
    counts = tokens.index("4")  # num_points, num_normals_and_offsets, num_warm_start_supports
    assert tokens[counts:counts + 3] == ["4", "0", "14"]
    tokens[counts + 1] = str(len(offsets))
    last_point = tokens.index("14", counts + 3) - 1  # the points' view ends before the warm starts
    planes = [str(len(offsets))] + ["%.17e" % x for n in normals for x in n]
    planes += ["0", "0", str(len(offsets))] + ["%.17e" % x for x in offsets]
    return " ".join(tokens[:last_point + 1] + planes + tokens[last_point + 1:])


FACE_NORMALS = [[0.0, 0, -1], [0, -1, 0], [-1, 0, 0], list(np.ones(3) / np.sqrt(3))]
FACE_PLANES = [("the tetrahedron's planes", FACE_NORMALS, [0, 0, 0, 1 / np.sqrt(3)], None),
               ("a plane moved off the vertices", FACE_NORMALS, [0, 0, 0.25, 1 / np.sqrt(3)], 2),
               ("a plane cutting the vertices", FACE_NORMALS, [0, 0, 0, 0.3], 3),
               ("a normal not of unit length", [[0.0, 0, -2]] + FACE_NORMALS[1:], [0, 0, 0, 1 / np.sqrt(3)], 0)]


@pytest.mark.parametrize("what,normals,offsets,refused", FACE_PLANES, ids=[p[0] for p in FACE_PLANES])
def test_face_planes_must_bound_the_vertices(what, normals, offsets, refused):
    target = col.Convex()
    if refused is None:
        target.loadFromString(_with_face_planes(normals, offsets))
        assert np.allclose(target.normals(), normals) and np.allclose(target.offsets(), offsets)
        return
    with pytest.raises(ValueError, match="^ConvexBase: face plane %d is not a plane of the vertices' hull with a "
                                         "unit normal.$" % refused):
        target.loadFromString(_with_face_planes(normals, offsets))
    assert target.num_points == 0
