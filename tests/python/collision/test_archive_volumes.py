"""Archives of meshes, polytopes, height fields, planes, half-spaces and geometry models whose parts disagree:
every number of their text archives changed in turn (a triangle's vertex, a node's child or cell range, each
byte of a node's volume and each double it holds, a count, a warm start, the class information, a vertex, a
height, a grid point, a centre, a normal, a placement): each load is refused and leaves its target as it was,
or reads an object that answers distance and collision queries as one built afresh from what was read (its
vertices and triangles, its points and faces, its dimensions and heights, its normal and offset, each geometry
of a model). Then the faults seen to load, each refused by name, and those that load as built."""
import pickle
import re
import struct

import numpy as np
import pytest

import ostrel_pywrap as col
import velkor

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


def geometry_model():
    """A plane, a half-space, a mesh, a polytope and a sphere placed about each other, every pair tested."""
    gm = velkor.GeometryModel()
    geometries = [col.Plane(np.array([0.0, 0.6, 0.8]), -0.3), col.Halfspace(np.array([0.8, 0.0, -0.6]), 0.9),
                  mesh(col.BVHModelOBBRSS), convex(), col.Sphere(0.2)]
    rng = np.random.default_rng(3)
    for k, geometry in enumerate(geometries):
        placement = velkor.SE3(velkor.exp3(rng.normal(size=3)), rng.uniform(-0.5, 0.5, 3))
        gm.addGeometryObject(velkor.GeometryObject("g%d" % k, k, 0, placement, geometry))
    gm.addAllCollisionPairs()
    return gm


def rebuilt(obj):
    """An object of the same class built afresh from the primary parts of `obj` (and a shape's swept-sphere
    radius); a geometry model of the same objects, each geometry built afresh."""
    if isinstance(obj, velkor.GeometryModel):
        fresh = velkor.GeometryModel()
        for o in obj.geometryObjects:
            fresh.addGeometryObject(velkor.GeometryObject(o.name, o.parentJoint, o.parentFrame, o.placement,
                                                          rebuilt(o.geometry)))
        for pair in obj.collisionPairs:
            fresh.addCollisionPair(velkor.CollisionPair(pair.first, pair.second))
        return fresh
    if isinstance(obj, (col.Plane, col.Halfspace)):
        fresh = type(obj)(obj.n, obj.d)
        fresh.setSweptSphereRadius(obj.getSweptSphereRadius())
        return fresh
    if isinstance(obj, col.Sphere):
        fresh = col.Sphere(obj.radius)
        fresh.setSweptSphereRadius(obj.getSweptSphereRadius())
        return fresh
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
    "Plane": lambda: col.Plane(np.array([0.0, 0.6, 0.8]), 0.1),
    "Halfspace": lambda: col.Halfspace(np.array([0.0, 0.6, 0.8]), 0.1),
    "GeometryModel": geometry_model,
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
    """Signed distance and collision verdict of each probe at each placement (of each pair of a geometry model),
    or the error of the queries (an empty mesh is not built)."""
    if isinstance(obj, velkor.GeometryModel):
        data = obj.createData()
        for k, o in enumerate(obj.geometryObjects):
            data.oMg[k] = o.placement
        try:
            velkor.computeDistances(obj, data)
            velkor.computeCollisions(obj, data, False)
        except ValueError as error:
            return str(error)
        return [(d.min_distance, c.isCollision()) for d, c in zip(data.distanceResults, data.collisionResults)]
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
DOUBLE = re.compile(r"-?[0-9]\.[0-9]+e[-+][0-9]+")
# The bytes of a node: 16 of its links, then the doubles of its volume.
NODE_SIZES = {"BVHModelOBB": 136, "BVHModelOBBRSS": 256}


def changes(token):
    """An integer one up and one down; a double moved by 0.5 either way, by one part in 10^12, to 1e20 either side
    (a volume that still holds its elements, so far out that rounding loses them in a query's walk), and to NaN
    and -inf."""
    if "e" not in token:
        return [str(int(token) + 1), str(int(token) - 1)]
    x = float(token)
    return ["%.17e" % y for y in (x + 0.5, x - 0.5, x * (1 + 1e-12), 1e20, -1e20)] + ["nan", "-inf"]


def node_double_edits(obj, archive):
    """Each double of each node's volume changed as `changes` changes a double, in the nodes' bytes (the last
    num_bvs x node size numbers of a mesh's text archive)."""
    size = NODE_SIZES[type(obj).__name__]
    tokens = list(re.finditer(r"\S+", archive))[-obj.getNumBVs() * size:]
    block = bytes(int(t.group()) & 0xFF for t in tokens)
    head, tail = archive[:tokens[0].start()], archive[tokens[-1].end():]
    for at in range(len(block)):
        if at % size < 16 or (at % size - 16) % 8:
            continue
        for change in changes("%.17e" % struct.unpack_from("<d", block, at)[0]):
            changed = bytearray(block)
            struct.pack_into("<d", changed, at, float(change))
            yield ("node byte", at, change), head + " ".join(str(b - 256 if b > 127 else b) for b in changed) + tail


def edits(obj, archive):
    """(where, changed archive): every number changed (in a geometry model, whose meshes' node bytes the meshes'
    own archives cover, every double), and every double of a mesh's nodes."""
    for match in (DOUBLE if isinstance(obj, velkor.GeometryModel) else NUMBER).finditer(archive):
        for change in changes(match.group()):
            yield (match.start(), change, match.group()), archive[:match.start()] + change + archive[match.end():]
    if type(obj).__name__ in NODE_SIZES:
        yield from node_double_edits(obj, archive)


@pytest.mark.parametrize("name", sorted(OBJECTS))
def test_every_number_changed_is_refused_or_answers_as_a_fresh_object(name):
    obj = OBJECTS[name]()
    archive = obj.saveToString()
    cls = type(obj)
    before = cls().saveToString()
    counts = {"refused": 0, "accepted": 0}
    for where, changed in edits(obj, archive):
        target = cls()
        try:
            target.loadFromString(changed)
        except (RuntimeError, ValueError) as error:
            assert str(error), where
            assert target.saveToString() == before, where
            counts["refused"] += 1
            continue
        counts["accepted"] += 1
        assert same_answers(answers(target), answers(rebuilt(target))), where
    assert counts["refused"] > 0 and counts["accepted"] > 0, counts


# (what, object, a change of its text archive, the refusal): the changes seen to load before, and their kin.
REPORTED = [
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


def _triangle_changed(cls):
    # A triangle's vertex changed within range: the volumes above it no longer hold it.
    text = mesh(cls).saveToString()
    assert text.count(" 0 1 2 0 1 3 0 2 3 1 2 3 ") == 1
    return text.replace(" 0 1 2 0 1 3 0 2 3 1 2 3 ", " 0 1 2 0 1 3 1 2 3 1 2 3 ")


def _made_parent_relative(cls):
    model = mesh(cls)
    model.makeParentRelative()
    return model.saveToString()


def _refitted_bottom_up(cls):
    # Moved, and refitted by merging each node's children: volumes that hold their triangles, not the fits.
    model = mesh(cls)
    model.beginReplaceModel()
    for vertex in TETRAHEDRON:
        model.replaceVertex(vertex * [1.0, 2.0, 0.5] + [0.1, 0.0, 0.2])
    assert model.endReplaceModel(True, True) == 0
    return model.saveToString()


MESH_ARCHIVES = [("as built", lambda cls: mesh(cls).saveToString(), True),
                 ("a triangle's vertex changed within range", _triangle_changed, False),
                 ("its volumes made parent-relative", _made_parent_relative, False),
                 ("its volumes refitted bottom up", _refitted_bottom_up, False)]


@pytest.mark.parametrize("cls", [col.BVHModelOBB, col.BVHModelOBBRSS])
@pytest.mark.parametrize("what,archive,kept", MESH_ARCHIVES, ids=[m[0] for m in MESH_ARCHIVES])
def test_mesh_volumes_other_than_the_fits_are_fitted_again(cls, what, archive, kept):
    # A node's volume is kept where it is the fit of its triangles (in its own axes), and fitted again where it
    # is not: the loaded mesh answers as one built afresh, and one saved as built reads back byte for byte.
    text = archive(cls)
    loaded = cls()
    loaded.loadFromString(text)
    assert (loaded.saveToString() == text) == kept
    assert same_answers(answers(loaded), answers(rebuilt(loaded)))


@pytest.mark.parametrize("cls", [col.Halfspace, col.Plane])
def test_a_normal_loads_as_its_constructor_makes_it(cls):
    # The case: the text archive of the half-space z <= 0.05 with its normal edited to (1, 0, 1) is the
    # half-space x + z <= 0.05, 0.3082 from a sphere of radius 0.01 at (0.3, 0, 0.2) (0.4400 taken as stored).
    text = cls(np.array([0.0, 0, 1]), 0.05).saveToString()
    old = "0.00000000000000000e+00 0.00000000000000000e+00 1.00000000000000000e+00 5.00000000000000028e-02"
    assert text.count(old) == 1
    loaded = cls()
    loaded.loadFromString(text.replace(old, "1" + old[1:]))
    assert np.array_equal(loaded.n, cls(np.array([1.0, 0, 1]), 0.05).n) and loaded.d == cls(1, 0, 1, 0.05).d
    result = col.DistanceResult()
    col.distance(loaded, col.Transform3s(), col.Sphere(0.01), col.Transform3s(np.eye(3), np.array([0.3, 0, 0.2])),
                 col.DistanceRequest(), result)
    assert result.min_distance == pytest.approx(0.45 / np.sqrt(2) - 0.01, abs=1e-12)
    # One assigned another length is the same set of points once loaded, as its constructor would make it.
    assigned = cls(np.array([0.0, 0, 1]), 0.05)
    assigned.n = np.array([0.0, 0, 2])
    unpickled = pickle.loads(pickle.dumps(assigned))
    assert unpickled.n.tolist() == [0, 0, 1] and unpickled.d == 0.025
    # A normal the constructor made reads back bit for bit, however its length rounds.
    for n in np.random.default_rng(4).normal(size=(50, 3)):
        made = cls(n, 0.3)
        again = cls()
        again.loadFromString(made.saveToString())
        assert again.saveToString() == made.saveToString()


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
