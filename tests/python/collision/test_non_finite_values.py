"""Sizes, normals, corners and vertices that are not finite: every constructor, setter and building call of the
shapes, polytopes and meshes refuses them with ValueError naming the member (the object keeps what it had), and
so do the archives, the mesh loader and the saves of a shape given one through a view."""
import pickle
import re
import struct

import numpy as np
import pytest

import ostrel_pywrap as col

NAN, INF = float("nan"), float("inf")
TETRAHEDRON = np.array([[0.3125, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]])
FACES = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]


def polytope(points=TETRAHEDRON):
    vertices, triangles = col.StdVec_Vec3s(), col.StdVec_Triangle()
    for point in points:
        vertices.append(np.asarray(point, dtype=float))
    for face in FACES:
        triangles.append(col.Triangle(*face))
    return col.Convex(vertices, triangles)


def mesh(cls=col.BVHModelOBBRSS, vertices=TETRAHEDRON):
    model = cls()
    model.beginModel(len(FACES), len(vertices))
    model.addVertices(np.asarray(vertices, dtype=float))
    model.addTriangles(np.array(FACES, dtype=np.int64))
    assert model.endModel() == 0
    return model


def begun():
    model = col.BVHModelOBB()
    model.beginModel(0, 0)
    model.addVertex(np.zeros(3))
    return model


def replacing():
    model = mesh(col.BVHModelOBB)
    model.beginReplaceModel()
    model.replaceVertex(np.zeros(3))
    return model


def points(*rows):
    listed = col.StdVec_Vec3s()
    for row in rows:
        listed.append(np.array(row, dtype=float))
    return listed


def bad_tetrahedron(k, value):
    vertices = TETRAHEDRON.copy()
    vertices[k // 3, k % 3] = value
    return vertices


# (what, the call, its message).
CONSTRUCTORS = [
    ("Box", lambda: col.Box(1.0, NAN, 1.0), "Box: halfSide is not finite (0.5, nan, 0.5)."),
    ("Box of a vector", lambda: col.Box(np.array([1.0, 1.0, -INF])), "Box: halfSide is not finite (0.5, 0.5, -inf)."),
    ("Sphere", lambda: col.Sphere(INF), "Sphere: radius is not finite (inf)."),
    ("Ellipsoid", lambda: col.Ellipsoid(NAN, 1.0, 1.0), "Ellipsoid: radii is not finite (nan, 1, 1)."),
    ("Ellipsoid of a vector", lambda: col.Ellipsoid(np.array([1.0, INF, 1.0])),
     "Ellipsoid: radii is not finite (1, inf, 1)."),
    ("Capsule", lambda: col.Capsule(NAN, 1.0), "Capsule: radius is not finite (nan)."),
    ("Cone", lambda: col.Cone(1.0, INF), "Cone: halfLength is not finite (inf)."),
    ("Cylinder", lambda: col.Cylinder(1.0, NAN), "Cylinder: halfLength is not finite (nan)."),
    ("Plane", lambda: col.Plane(np.array([NAN, 0.0, 1.0]), 0.0), "Plane: n is not finite (nan, 0, 1)."),
    ("Plane of four numbers", lambda: col.Plane(0.0, 0.0, 1.0, INF), "Plane: d is not finite (inf)."),
    ("Plane whose offset overflows", lambda: col.Plane(1e-300, 0.0, 0.0, 1e10),
     "Plane: d over the length of n is not finite (inf)."),
    ("Halfspace", lambda: col.Halfspace(np.array([0.0, -INF, 1.0]), 0.0), "Halfspace: n is not finite (0, -inf, 1)."),
    ("Halfspace of four numbers", lambda: col.Halfspace(0.0, 0.0, 1.0, NAN), "Halfspace: d is not finite (nan)."),
    ("TriangleP", lambda: col.TriangleP(np.zeros(3), np.array([NAN, 0, 0]), np.ones(3)),
     "TriangleP: b is not finite (nan, 0, 0)."),
    ("Convex", lambda: polytope(bad_tetrahedron(7, INF)), "Convex: point 2 is not finite (0, inf, 0)."),
    ("setSweptSphereRadius", lambda: col.Sphere(1.0).setSweptSphereRadius(NAN),
     "ShapeBase: swept_sphere_radius is not finite (nan)."),
    ("addVertex", lambda: begun().addVertex(np.array([0, NAN, 0])), "BVH model: vertex 1 is not finite (0, nan, 0)."),
    ("addVertices", lambda: begun().addVertices(np.array([[0.0, 0, 0], [0, 0, INF]])),
     "BVH model: vertex 2 is not finite (0, 0, inf)."),
    ("addTriangle", lambda: begun().addTriangle(np.zeros(3), np.ones(3), np.array([NAN, 1, 1])),
     "BVH model: vertex 3 is not finite (nan, 1, 1)."),
    ("addSubModel", lambda: begun().addSubModel(points([0, 0, 0], [NAN, 0, 0])),
     "BVH model: vertex 2 is not finite (nan, 0, 0)."),
    ("replaceVertex", lambda: replacing().replaceVertex(np.array([INF, 0, 0])),
     "BVH model: vertex 1 is not finite (inf, 0, 0)."),
    ("replaceTriangle", lambda: replacing().replaceTriangle(np.zeros(3), np.array([0, 0, NAN]), np.ones(3)),
     "BVH model: vertex 2 is not finite (0, 0, nan)."),
    ("replaceSubModel", lambda: replacing().replaceSubModel(points([0, 0, 0], [0, -INF, 0])),
     "BVH model: vertex 2 is not finite (0, -inf, 0)."),
]


@pytest.mark.parametrize("what,call,message", CONSTRUCTORS, ids=[c[0] for c in CONSTRUCTORS])
def test_constructors_and_building_calls_refuse_values_not_finite(what, call, message):
    with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
        call()


def test_a_refused_building_call_changes_nothing():
    model = begun()
    with pytest.raises(ValueError):
        model.addVertices(np.array([[1.0, 2, 3], [NAN, 0, 0]]))
    with pytest.raises(ValueError):
        model.addTriangle(np.ones(3), np.ones(3), np.array([INF, 0, 0]))
    assert model.num_vertices == 1 and model.num_tris == 0
    model.addTriangles(np.array([[0, 0, 0]], dtype=np.int64))
    assert model.endModel() == 0 and model.num_vertices == 1


# (shape, member, a value that is not finite, the message).
SETTERS = [
    (lambda: col.Sphere(1.0), "radius", NAN, "Sphere: radius is not finite (nan)."),
    (lambda: col.Capsule(1.0, 2.0), "radius", INF, "Capsule: radius is not finite (inf)."),
    (lambda: col.Capsule(1.0, 2.0), "halfLength", NAN, "Capsule: halfLength is not finite (nan)."),
    (lambda: col.Cone(1.0, 2.0), "halfLength", -INF, "Cone: halfLength is not finite (-inf)."),
    (lambda: col.Cylinder(1.0, 2.0), "radius", NAN, "Cylinder: radius is not finite (nan)."),
    (lambda: col.Box(1.0, 2.0, 3.0), "halfSide", np.array([1, NAN, 1]), "Box: halfSide is not finite (1, nan, 1)."),
    (lambda: col.Ellipsoid(1.0, 2.0, 3.0), "radii", np.array([INF, 1, 1]),
     "Ellipsoid: radii is not finite (inf, 1, 1)."),
    (lambda: col.Plane(0.0, 0.0, 1.0, 0.5), "n", np.array([0, 0, NAN]), "Plane: n is not finite (0, 0, nan)."),
    (lambda: col.Plane(0.0, 0.0, 1.0, 0.5), "d", INF, "Plane: d is not finite (inf)."),
    (lambda: col.Halfspace(0.0, 0.0, 1.0, 0.5), "n", np.array([INF, 0, 1]), "Halfspace: n is not finite (inf, 0, 1)."),
    (lambda: col.Halfspace(0.0, 0.0, 1.0, 0.5), "d", NAN, "Halfspace: d is not finite (nan)."),
    (lambda: col.TriangleP(np.zeros(3), np.ones(3), np.eye(3)[0]), "a", np.array([NAN, 0, 0]),
     "TriangleP: a is not finite (nan, 0, 0)."),
    (lambda: col.TriangleP(np.zeros(3), np.ones(3), np.eye(3)[0]), "c", np.array([0, INF, 0]),
     "TriangleP: c is not finite (0, inf, 0)."),
]


@pytest.mark.parametrize("make,member,value,message", SETTERS,
                         ids=["%s.%s" % (type(s[0]()).__name__, s[1]) for s in SETTERS])
def test_setters_refuse_values_not_finite_and_keep_the_old_one(make, member, value, message):
    shape = make()
    before = np.array(getattr(shape, member))
    with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
        setattr(shape, member, value)
    assert np.array_equal(getattr(shape, member), before)
    # What the setters take as they are: a plane's normal of another length, a negative size.
    if member == "n":
        shape.n = np.array([0.0, 0, 2])
        assert shape.n.tolist() == [0, 0, 2]


def changed_after(text, marker, value, new):
    """`text` with the first number equal to `value` after `marker` replaced by `new`."""
    for number in re.compile(r"-?[0-9]\.[0-9]+e[-+][0-9]+").finditer(text, text.index(marker)):
        if float(number.group()) == value:
            return text[:number.start()] + new + text[number.end():]
    raise AssertionError((marker, value))


# (what, object, its XML archive changed, the message of its load).
ARCHIVES = [
    ("Sphere", lambda: col.Sphere(0.3125), lambda x: changed_after(x, "<radius>", 0.3125, "nan"),
     "Sphere: radius is not finite (nan)."),
    ("Box", lambda: col.Box(1.0, 0.625, 2.0), lambda x: changed_after(x, "<halfSide>", 0.3125, "inf"),
     "Box: halfSide is not finite (0.5, inf, 1)."),
    ("Capsule", lambda: col.Capsule(0.3125, 2.0), lambda x: changed_after(x, "<radius>", 0.3125, "-inf"),
     "Capsule: radius is not finite (-inf)."),
    ("Plane", lambda: col.Plane(0.0, 0.0, 1.0, 0.3125), lambda x: changed_after(x, "<d>", 0.3125, "nan"),
     "Plane: d is not finite (nan)."),
    ("Halfspace", lambda: col.Halfspace(0.0, 0.0, 1.0, 0.3125), lambda x: changed_after(x, "<n>", 1.0, "nan"),
     "Halfspace: n is not finite (0, 0, nan)."),
    ("a swept-sphere radius", lambda: col.Ellipsoid(1.0, 2.0, 3.0),
     lambda x: changed_after(x, "<swept_sphere_radius>", 0.0, "nan"),
     "ShapeBase: swept_sphere_radius is not finite (nan)."),
    ("Convex", polytope, lambda x: changed_after(x, "<points", 0.3125, "nan"),
     "Convex: point 0 is not finite (nan, 0, 0)."),
    ("BVHModelOBB", lambda: mesh(col.BVHModelOBB), lambda x: changed_after(x, "<vertices", 0.3125, "inf"),
     "BVH model: vertex 0 is not finite (inf, 0, 0)."),
    ("BVHModelOBBRSS", mesh, lambda x: changed_after(x, "<vertices", 0.3125, "nan"),
     "BVH model: vertex 0 is not finite (nan, 0, 0)."),
]


@pytest.mark.parametrize("what,make,change,message", ARCHIVES, ids=[a[0] for a in ARCHIVES])
def test_archives_with_values_not_finite_are_refused(what, make, change, message, tmp_path):
    obj = make()
    path = tmp_path / "shape.xml"
    obj.saveToXML(str(path), "shape")
    path.write_text(change(path.read_text()))
    target = type(obj)()
    before = target.saveToString()
    with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
        target.loadFromXML(str(path), "shape")
    assert target.saveToString() == before


# (what, an object with a value that is not finite written through a view, the message of its saves).
THROUGH_VIEWS = [
    ("Box", lambda: col.Box(1.0, 1.0, 1.0), lambda s: s.halfSide.__setitem__(1, NAN),
     "Box: halfSide is not finite (0.5, nan, 0.5)."),
    ("Plane", lambda: col.Plane(0.0, 0.0, 1.0, 0.0), lambda s: s.n.__setitem__(0, INF),
     "Plane: n is not finite (inf, 0, 1)."),
    ("TriangleP", lambda: col.TriangleP(np.zeros(3), np.ones(3), np.eye(3)[0]), lambda s: s.b.__setitem__(2, NAN),
     "TriangleP: b is not finite (1, 1, nan)."),
    ("Convex", polytope, lambda s: s.points().__setitem__((0, 0), NAN), "Convex: point 0 is not finite (nan, 0, 0)."),
    ("BVHModelOBBRSS", mesh, lambda s: s.vertices().__setitem__((3, 2), INF),
     "BVH model: vertex 3 is not finite (0, 0, inf)."),
]


@pytest.mark.parametrize("what,make,write,message", THROUGH_VIEWS, ids=[v[0] for v in THROUGH_VIEWS])
def test_values_written_through_views_are_refused_by_every_save(what, make, write, message, tmp_path):
    obj = make()
    write(obj)
    path = tmp_path / "saved"
    path.write_text("old")
    for save in (obj.saveToString, lambda: pickle.dumps(obj), lambda: obj.saveToText(str(path)),
                 lambda: obj.saveToXML(str(path), "shape"), lambda: obj.saveToBinary(str(path))):
        with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
            save()
    assert path.read_text() == "old"


def test_a_polytope_given_a_point_not_finite_through_a_view_is_refused_by_its_queries():
    # The polytope: the distance was -inf, its points on neither shape, read from uninitialised memory.
    obj = polytope(TETRAHEDRON * 0.25)
    obj.points()[0, 0] = NAN
    placement = col.Transform3s(np.eye(3), np.array([-0.045, 0.41, -0.145]))
    result = col.DistanceResult()
    with pytest.raises(ValueError, match="^Collision or distance of geometries whose placement or size is not "
                                         "finite.$"):
        col.distance(obj, col.Transform3s(), col.Sphere(0.06), placement, col.DistanceRequest(), result)


def binary_stl(path, triangles):
    with open(path, "wb") as f:
        f.write(b"\0" * 80 + struct.pack("<I", len(triangles)))
        for triangle in triangles:
            f.write(struct.pack("<12fH", 0, 0, 0, *(x for corner in triangle for x in corner), 0))


def test_the_mesh_loader_refuses_a_vertex_not_finite(tmp_path):
    # A file's own: the importer drops a mesh with such a vertex, and nothing is left.
    path = str(tmp_path / "mesh.stl")
    binary_stl(path, [[(0, 0, 0), (1, 0, 0), (NAN, 0, 1)], [(0, 0, 0), (0, 1, 0), (1, 0, 0)]])
    with pytest.raises(ValueError, match="^Mesh file " + re.escape(path) + " could not be read: "):
        col.MeshLoader().load(path)
    # One that the scale takes past the largest double.
    binary_stl(path, [[(0, 0, 0), (1, 0, 0), (0, 1e30, 1)], [(0, 0, 0), (0, 1, 0), (1, 0, 0)]])
    for loader in (col.MeshLoader(), col.CachedMeshLoader(col.NODE_TYPE.BV_OBB)):
        assert loader.load(path).num_tris == 2
        with pytest.raises(ValueError, match="^Mesh file " + re.escape(path) + r" could not be read: vertex [0-9]+ is "
                                             r"not finite \(0, inf, 1\)\.$"):
            loader.load(path, np.array([1.0, 1e300, 1.0]))
