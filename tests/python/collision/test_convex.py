"""ConvexBase and Convex: construction, accessors, mass properties, neighbours."""
import gc
import warnings

import numpy as np
import pytest

import ostrel_pywrap as col
import velkor

TETRA_POINTS = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
TETRA_FACES = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]


# The vector classes of points and triangles come with the collision module's math registration.
needs_vectors = pytest.mark.skipif(not hasattr(col, "StdVec_Vec3s"), reason="StdVec_Vec3s is not registered")


def make_convex(points, faces):
    pts = col.StdVec_Vec3s()
    for p in points:
        pts.append(np.array(p, float))
    tris = col.StdVec_Triangle()
    for f in faces:
        tris.append(col.Triangle(*f))
    return col.Convex(pts, tris)


@pytest.fixture
def tetra():
    if not hasattr(col, "StdVec_Vec3s"):
        pytest.skip("StdVec_Vec3s is not registered")
    return make_convex(TETRA_POINTS, TETRA_FACES)


def test_tetrahedron_accessors_and_mass_properties(tetra):
    assert (tetra.num_points, tetra.num_polygons) == (4, 4)
    assert [tetra.polygons(3)[k] for k in range(3)] == [1, 2, 3]
    assert tetra.neighbors(0) == [1, 2, 3] and tetra.neighbors(3) == [0, 1, 2]
    assert tetra.computeVolume() == pytest.approx(1 / 6)
    assert tetra.computeCOM() == pytest.approx(np.full(3, 0.25))
    I = np.full((3, 3), -1 / 120) + np.eye(3) * (1 / 30 + 1 / 120)
    assert tetra.computeMomentofInertia() == pytest.approx(I)
    assert tetra.point(3).tolist() == [0, 0, 1]
    assert tetra.points().tolist() == [list(map(float, p)) for p in TETRA_POINTS]
    assert tetra.center.tolist() == [0.25] * 3
    assert tetra.getNodeType() == col.GEOM_CONVEX
    assert tetra.normals().shape == (0, 3) and tetra.offsets().shape == (0,)


def test_indices_are_checked(tetra):
    for call in (lambda: tetra.point(4), lambda: tetra.neighbors(4), lambda: tetra.polygons(4),
                 lambda: tetra.normal(0), lambda: tetra.offset(0)):
        with pytest.raises(IndexError, match="^index is out of range$"):
            call()


@needs_vectors
def test_faces_naming_missing_vertices_are_refused():
    with pytest.raises(ValueError, match="vertex index 4"):
        make_convex(TETRA_POINTS, TETRA_FACES + [(0, 1, 4)])


def test_deprecated_points_with_an_index(tetra):
    with pytest.warns(DeprecationWarning, match="marked as deprecated"):
        assert tetra.points(0).tolist() == tetra.point(0).tolist()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(DeprecationWarning):
            tetra.points(0)


def test_views_outlive_the_polytope(tetra):
    pts = tetra.points()
    p = tetra.point(1)
    p[0] = 2.0
    assert tetra.point(1)[0] == 2.0 and pts[1, 0] == 2.0
    del tetra
    gc.collect()
    assert pts.tolist()[1] == [2, 0, 0]
    velkor.sharedMemory(False)
    t = make_convex(TETRA_POINTS, TETRA_FACES)
    t.point(1)[0] = 9.0
    assert t.point(1)[0] == 1.0


def test_clone_and_copy(tetra):
    for other in (tetra.clone(), col.Convex(tetra)):
        assert type(other) is col.Convex and other.id() != tetra.id()
        assert other.points().tolist() == tetra.points().tolist() and other.neighbors(2) == [0, 1, 3]
    c = tetra.clone()
    c.point(0)[0] = 5.0
    assert tetra.point(0)[0] == 0.0


def test_default_polytope_and_hull_support():
    assert col.WITH_QHULL is False
    with pytest.raises(RuntimeError):
        col.ConvexBase()
    empty = col.Convex()
    assert (empty.num_points, empty.num_polygons) == (0, 0)
    assert empty.points().shape == (0, 3) and empty.normals().shape == (0, 3) and empty.offsets().shape == (0,)
    for call in (lambda: empty.polygons(0), lambda: empty.point(0), lambda: empty.neighbors(0)):
        with pytest.raises(IndexError, match="^index is out of range$"):
            call()
    with pytest.raises(RuntimeError, match="Convex has no vertices"):
        empty.computeVolume()
    assert type(empty.clone()) is col.Convex


@needs_vectors
def test_hull_support_is_absent():
    pts = col.StdVec_Vec3s()
    pts.append(np.zeros(3))
    with pytest.raises(RuntimeError, match="no convex-hull support"):
        col.ConvexBase.convexHull(pts, True, None)


def test_views_survive_a_load_that_replaces_the_lists(tetra):
    pts = tetra.points()
    p0 = tetra.point(0)
    bigger = make_convex(TETRA_POINTS + [(1, 1, 1)], TETRA_FACES)
    tetra.loadFromString(bigger.saveToString())
    assert tetra.num_points == 5
    gc.collect()
    assert pts.shape == (4, 3) and pts.tolist()[1] == [1, 0, 0] and p0.tolist() == [0, 0, 0]
    assert tetra.points().tolist()[4] == [1, 1, 1]
    assert tetra.neighbors(0) == [1, 2, 3] and tetra.neighbors(4) == []
