"""collide, distance and the functors bound to a pair of geometries, as a Python user calls them."""
import gc
import weakref

import numpy as np
import pytest

import ostrel_pywrap as ostrel


def placed(x, y=0.0, z=0.0):
    return ostrel.Transform3s(np.eye(3), np.array([x, y, z]))


# Two spheres (radii r1, r2) with centres d apart along x: overlapping, touching and separated.
SPHERES = [(1.0, 0.5, 1.2), (1.0, 1.0, 0.5), (0.5, 2.0, 2.5 - 1e-9), (1.0, 0.5, 1.5 + 1e-9), (1.0, 0.5, 4.0)]


@pytest.mark.parametrize("r1,r2,d", SPHERES)
def test_sphere_pairs_against_their_closed_form(r1, r2, d):
    s1, s2 = ostrel.Sphere(r1), ostrel.Sphere(r2)
    request, result = ostrel.CollisionRequest(), ostrel.CollisionResult()
    count = ostrel.collide(s1, placed(0.0), s2, placed(d), request, result)
    signed = d - r1 - r2
    assert count == int(signed <= 0) == result.numContacts()
    if count:
        contact = result.getContact(0)
        assert contact.o1 is s1 and contact.o2 is s2
        assert np.allclose(contact.normal, [1, 0, 0]) and contact.penetration_depth == pytest.approx(-signed)
        assert np.allclose(contact.getNearestPoint1(), [r1, 0, 0]) and np.allclose(contact.getNearestPoint2(), [d - r2, 0, 0])
        assert np.allclose(contact.pos, [(r1 + d - r2) / 2, 0, 0])
    distance_result = ostrel.DistanceResult()
    value = ostrel.distance(s1, placed(0.0), s2, placed(d), ostrel.DistanceRequest(), distance_result)
    assert type(value) is float and value == pytest.approx(signed, abs=1e-9) == distance_result.min_distance
    assert np.allclose(distance_result.getNearestPoint1(), [r1, 0, 0])
    assert np.allclose(distance_result.getNearestPoint2(), [d - r2, 0, 0])
    assert np.allclose(distance_result.normal, [1, 0, 0])
    assert distance_result.o1 is s1 and distance_result.o2 is s2


# (first shape, its placement, second shape, its placement): a pair in contact and a separated pair.
PAIRS = [(lambda: ostrel.Box(1.0, 2.0, 3.0), placed(0.0), lambda: ostrel.Capsule(0.5, 2.0), placed(0.8, 0.3, 0.1)),
         (lambda: ostrel.Box(1.0, 1.0, 1.0), placed(0.0), lambda: ostrel.Box(1.0, 1.0, 1.0), placed(0.9, 0.2, 0.1)),
         (lambda: ostrel.Sphere(0.5), placed(0.0), lambda: ostrel.Capsule(0.25, 1.0), placed(0.0, 2.0))]


@pytest.mark.parametrize("make1,tf1,make2,tf2", PAIRS)
def test_swapping_the_geometries_flips_the_normal_and_swaps_the_points(make1, tf1, make2, tf2):
    g1, g2 = make1(), make2()
    forward, backward = ostrel.DistanceResult(), ostrel.DistanceResult()
    d = ostrel.distance(g1, tf1, g2, tf2, ostrel.DistanceRequest(), forward)
    assert ostrel.distance(g2, tf2, g1, tf1, ostrel.DistanceRequest(), backward) == pytest.approx(d, abs=1e-8)
    assert np.allclose(forward.normal, -backward.normal, atol=1e-6)
    for result in (forward, backward):
        assert np.allclose(result.getNearestPoint2() - result.getNearestPoint1(), d * result.normal, atol=1e-6)
    if d > 0:  # the nearest points are unique here; the deepest points of a face contact are not
        assert np.allclose(forward.getNearestPoint1(), backward.getNearestPoint2(), atol=1e-6)
    a, b = ostrel.CollisionResult(), ostrel.CollisionResult()
    request = ostrel.CollisionRequest()
    assert ostrel.collide(g1, tf1, g2, tf2, request, a) == ostrel.collide(g2, tf2, g1, tf1, request, b) == int(d <= 0)
    if d <= 0:
        ca, cb = a.getContact(0), b.getContact(0)
        assert np.allclose(ca.normal, -cb.normal, atol=1e-6)
        assert ca.penetration_depth == pytest.approx(cb.penetration_depth, abs=1e-8) == pytest.approx(-d, abs=1e-8)


def test_objects_functors_and_geometries_agree():
    box, capsule = ostrel.Box(1.0, 2.0, 3.0), ostrel.Capsule(0.5, 2.0)
    tf1, tf2 = placed(0.0), placed(0.8, 0.3, 0.1)
    o1, o2 = ostrel.CollisionObject(box, tf1), ostrel.CollisionObject(capsule, tf2)
    request = ostrel.CollisionRequest()
    by_objects, by_geometries, by_functor = (ostrel.CollisionResult() for _ in range(3))
    functor = ostrel.ComputeCollision(box, capsule)
    counts = [ostrel.collide(o1, o2, request, by_objects), ostrel.collide(box, tf1, capsule, tf2, request, by_geometries),
              functor(tf1, tf2, request, by_functor)]
    assert counts == [1, 1, 1]
    depths = {r.getContact(0).penetration_depth for r in (by_objects, by_geometries, by_functor)}
    assert max(depths) - min(depths) < 1e-9
    assert all(r.getContact(0).o1 is box for r in (by_objects, by_geometries, by_functor))
    distances = [ostrel.distance(o1, o2, ostrel.DistanceRequest(), ostrel.DistanceResult()),
                 ostrel.ComputeDistance(box, capsule)(tf1, tf2, ostrel.DistanceRequest(), ostrel.DistanceResult())]
    assert distances[0] == pytest.approx(distances[1]) and distances[0] < 0
    far = ostrel.CollisionResult()
    assert functor(tf1, placed(10.0), request, far) == 0 and not far.isCollision()


def test_functors_keep_their_geometries_alive_and_cannot_be_overridden():
    sphere = ostrel.Sphere(1.0)
    alive = weakref.ref(sphere)
    functor = ostrel.ComputeDistance(sphere, ostrel.Sphere(2.0))
    del sphere
    gc.collect()
    result = ostrel.DistanceResult()
    assert functor(placed(0.0), placed(5.0), ostrel.DistanceRequest(), result) == pytest.approx(2.0)
    assert alive() is not None and result.o1 is alive()
    del functor, result
    gc.collect()
    assert alive() is None

    class Override(ostrel.ComputeCollision):
        def run(self, *args):
            raise AssertionError("never reached")

    result = ostrel.CollisionResult()
    assert Override(ostrel.Sphere(1.0), ostrel.Sphere(1.0))(placed(0.0), placed(1.0), ostrel.CollisionRequest(), result) == 1


def test_results_in_vectors_are_filled_in_place():
    spheres = ostrel.Sphere(1.0), ostrel.Sphere(1.0)
    results = ostrel.StdVec_CollisionResult()
    results.append(ostrel.CollisionResult())
    results.append(ostrel.CollisionResult())
    assert ostrel.collide(spheres[0], placed(0.0), spheres[1], placed(1.5), ostrel.CollisionRequest(), results[1]) == 1
    assert (results[0].numContacts(), results[1].numContacts()) == (0, 1)
    distances = ostrel.StdVec_DistanceResult()
    distances.append(ostrel.DistanceResult())
    ostrel.distance(spheres[0], placed(0.0), spheres[1], placed(3.0), ostrel.DistanceRequest(), distances[0])
    assert distances[0].min_distance == pytest.approx(1.0)


def test_bad_arguments_are_refused(argument_error):
    sphere, tf = ostrel.Sphere(1.0), placed(0.0)
    request = ostrel.CollisionRequest()
    calls = [lambda: ostrel.collide(None, tf, sphere, tf, request, ostrel.CollisionResult()),
             lambda: ostrel.collide(sphere, tf, sphere, tf, request, None),
             lambda: ostrel.collide(sphere, tf, sphere, tf, request, ostrel.DistanceResult()),
             lambda: ostrel.collide(sphere, tf, sphere, tf, request),
             lambda: ostrel.collide(None, None, request, ostrel.CollisionResult()),
             lambda: ostrel.distance(sphere, tf, None, tf, ostrel.DistanceRequest(), ostrel.DistanceResult()),
             lambda: ostrel.ComputeCollision(sphere),
             lambda: ostrel.ComputeCollision()]
    for call in calls:
        with argument_error():
            call()
    with pytest.raises(ValueError):
        ostrel.ComputeDistance(None, sphere)
    bad = ostrel.CollisionRequest()
    bad.gjk_tolerance = -1.0
    kept = ostrel.CollisionResult()
    with pytest.raises(ValueError):
        ostrel.collide(ostrel.Box(1.0, 1.0, 1.0), tf, ostrel.Capsule(0.5, 1.0), tf, bad, kept)


def _sphere_mesh_arrays(rings=12, sectors=16):
    """The vertices and triangles of a UV sphere of radius 1."""
    th, ph = np.meshgrid(np.linspace(0, np.pi, rings + 1), np.linspace(0, 2 * np.pi, sectors, endpoint=False),
                         indexing="ij")
    vertices = np.stack([np.sin(th) * np.cos(ph), np.sin(th) * np.sin(ph), np.cos(th)], axis=-1).reshape(-1, 3)
    triangles = []
    for i in range(rings):
        for j in range(sectors):
            a, b = i * sectors + j, i * sectors + (j + 1) % sectors
            triangles += [[a, b, b + sectors], [a, b + sectors, a + sectors]]
    return vertices, np.array(triangles)


def _sphere_mesh(rings=12, sectors=16):
    vertices, triangles = _sphere_mesh_arrays(rings, sectors)
    model = ostrel.BVHModelOBBRSS()
    model.beginModel(len(triangles), len(vertices))
    model.addVertices(vertices)
    model.addTriangles(triangles)
    assert model.endModel() == 0
    return model


@pytest.mark.parametrize("gap", [0.05, 1.0, 30.0, 300.0])
def test_mesh_distance_honours_the_tolerated_errors(gap):
    mesh, sphere = _sphere_mesh(), ostrel.Sphere(0.1)
    tf = placed(1.1 + gap, 0.3, -0.2)
    exact = ostrel.distance(mesh, ostrel.Transform3s(), sphere, tf, ostrel.DistanceRequest(), ostrel.DistanceResult())
    for rel, abs_ in ((0.1, 0.0), (0.0, 0.05), (0.2, 0.1)):
        loose = ostrel.distance(mesh, ostrel.Transform3s(), sphere, tf, ostrel.DistanceRequest(True, rel, abs_),
                                ostrel.DistanceResult())
        assert exact - 1e-9 <= loose <= exact * (1 + rel) + abs_ + 1e-9, (rel, abs_)


# A ball (r 0.1) pressed into the mesh, just within the margin of 0.05, or apart by about 0.1 and 0.2, from
# ten directions.
@pytest.mark.parametrize("sink", [0.06, 0.03, -0.1, -0.2])
@pytest.mark.parametrize("upper_bound", [None, 0.01, 0.001])
def test_the_one_contact_is_the_nearest_triangle_and_the_bound_lies_below(sink, upper_bound):
    vertices, triangles = _sphere_mesh_arrays()
    mesh, ball, here = _sphere_mesh(), ostrel.Sphere(0.1), ostrel.Transform3s()
    request = ostrel.CollisionRequest()
    request.security_margin = 0.05
    if upper_bound is not None:
        request.distance_upper_bound = upper_bound
    for direction in np.random.default_rng(7).normal(size=(10, 3)):
        tf = placed(*(direction / np.linalg.norm(direction) * (1.1 - sink)))
        nearest = min(ostrel.distance(ostrel.TriangleP(*vertices[t]), here, ball, tf, ostrel.DistanceRequest(),
                                      ostrel.DistanceResult()) for t in triangles)
        result = ostrel.CollisionResult()
        count = ostrel.collide(mesh, here, ball, tf, request, result)
        assert count == int(nearest <= 0.05), direction
        assert result.distance_lower_bound <= nearest + 1e-9, direction
        if count:
            contact = result.getContact(0)
            assert contact.penetration_depth == pytest.approx(-nearest, abs=1e-9), direction
            alone = ostrel.distance(ostrel.TriangleP(*vertices[triangles[contact.b1]]), here, ball, tf,
                                    ostrel.DistanceRequest(), ostrel.DistanceResult())
            assert alone == pytest.approx(nearest, abs=1e-9), direction


# A coarse sphere mesh against a finer one, their centres 1.85, 1.95 and 2.05 apart (their surfaces cross,
# or lie within the margin of 0.05 or beyond it), the second turned.
@pytest.mark.parametrize("centres", [1.85, 1.95, 2.05])
def test_the_one_contact_of_two_meshes_is_their_nearest_pair_of_triangles(centres):
    (va, ta), (vb, tb) = _sphere_mesh_arrays(6, 8), _sphere_mesh_arrays(8, 10)
    a, b, here = _sphere_mesh(6, 8), _sphere_mesh(8, 10), ostrel.Transform3s()
    c, s = np.cos(0.4), np.sin(0.4)
    tf = ostrel.Transform3s(np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]]), np.array([centres, 0.1, -0.05]))
    by_pair = {(i, j): ostrel.distance(ostrel.TriangleP(*va[s1]), here, ostrel.TriangleP(*vb[s2]), tf,
                                       ostrel.DistanceRequest(), ostrel.DistanceResult())
               for i, s1 in enumerate(ta) for j, s2 in enumerate(tb)}
    nearest = min(by_pair.values())
    request = ostrel.CollisionRequest()
    request.security_margin = 0.05
    result = ostrel.CollisionResult()
    count = ostrel.collide(a, here, b, tf, request, result)
    assert count == int(nearest <= 0.05)
    assert result.distance_lower_bound <= nearest + 1e-9
    if count:
        contact = result.getContact(0)
        assert by_pair[contact.b1, contact.b2] == pytest.approx(nearest, abs=1e-9)
        assert contact.penetration_depth == pytest.approx(-nearest, abs=1e-9)


@pytest.mark.parametrize("x", [0.0, 0.95, 1.3])
def test_collide_without_contacts_gives_the_verdict_only(x):
    mesh, box = _sphere_mesh(), ostrel.Box(0.3, 0.3, 0.3)
    full, bare = ostrel.CollisionRequest(), ostrel.CollisionRequest()
    bare.enable_contact = False
    full.num_max_contacts = bare.num_max_contacts = 4
    r_full, r_bare = ostrel.CollisionResult(), ostrel.CollisionResult()
    count = ostrel.collide(mesh, ostrel.Transform3s(), box, placed(x), full, r_full)
    assert ostrel.collide(mesh, ostrel.Transform3s(), box, placed(x), bare, r_bare) == count
    assert count == (0 if x == 0.0 or x == 1.3 else 4)
    for k in range(count):
        contact = r_bare.getContact(k)
        assert (contact.b1, contact.b2) == (r_full.getContact(k).b1, r_full.getContact(k).b2)
        assert np.array_equal(contact.normal, np.zeros(3)) and contact.penetration_depth == 0


# Degenerate triangles: a segment from A to B (two equal corners, in each place, or a third corner on the
# side), a point (three equal corners). The sphere's centre C sits above the segment's inside.
A, B, M = np.array([0.2, -0.1, 0.3]), np.array([1.4, 0.5, 0.1]), np.array([0.6, 0.1, 0.2333333333333333])
DEGENERATE = {"a,a,b": (A, A, B), "a,b,a": (A, B, A), "b,a,a": (B, A, A), "collinear": (A, M, B), "point": (A, A, A)}


def _nearest_on_segment(p, a, b):
    t = np.clip(np.dot(p - a, b - a) / np.dot(b - a, b - a), 0.0, 1.0) if np.any(a != b) else 0.0
    return a + t * (b - a)


@pytest.mark.parametrize("corners", list(DEGENERATE), ids=list(DEGENERATE))
@pytest.mark.parametrize("height", [0.25, 0.3 - 1e-6, 0.35, 2.0])
@pytest.mark.parametrize("in_mesh", [False, True], ids=["alone", "in-mesh"])
def test_degenerate_triangles_answer_as_their_segment_or_point(corners, height, in_mesh):
    a, b, c = DEGENERATE[corners]
    radius = 0.3
    if in_mesh:  # a hand-built mesh: the degenerate triangle and an ordinary one far below it
        triangle = ostrel.BVHModelOBBRSS()
        assert triangle.beginModel(2, 6) == 0
        triangle.addVertices(np.array([a, b, c, [0, 0, -5.0], [1, 0, -5.0], [0, 1, -5.0]]))
        triangle.addTriangles(np.array([[0, 1, 2], [3, 4, 5]]))
        assert triangle.endModel() == 0
    else:
        triangle = ostrel.TriangleP(a, b, c)
    up = np.cross(B - A, [0.0, 0.0, 1.0])
    up = np.cross(up, B - A) / np.linalg.norm(np.cross(up, B - A))  # across the segment, upwards
    centre = (0.4 * A + 0.6 * B if corners != "point" else A) + height * up
    nearest = _nearest_on_segment(centre, A, B) if corners != "point" else A
    gap = np.linalg.norm(centre - nearest)
    signed, normal = gap - radius, (centre - nearest) / gap
    sphere = ostrel.Sphere(radius)
    for first_is_triangle in (True, False):
        g1, tf1, g2, tf2 = (triangle, ostrel.Transform3s(), sphere, placed(*centre))
        sign = 1.0
        if not first_is_triangle:
            g1, tf1, g2, tf2, sign = g2, tf2, g1, tf1, -1.0
        result = ostrel.DistanceResult()
        assert ostrel.distance(g1, tf1, g2, tf2, ostrel.DistanceRequest(), result) == pytest.approx(signed, abs=1e-12)
        assert np.allclose(result.normal, sign * normal, atol=1e-12)
        on_triangle = result.getNearestPoint1() if first_is_triangle else result.getNearestPoint2()
        on_sphere = result.getNearestPoint2() if first_is_triangle else result.getNearestPoint1()
        assert np.allclose(on_triangle, nearest, atol=1e-12)
        assert np.allclose(on_sphere, centre - radius * normal, atol=1e-12)
        if in_mesh:
            assert (result.b1 if first_is_triangle else result.b2) == 0
        collision = ostrel.CollisionResult()
        assert ostrel.collide(g1, tf1, g2, tf2, ostrel.CollisionRequest(), collision) == int(signed <= 0)
        if signed <= 0:
            contact = collision.getContact(0)
            assert contact.penetration_depth == pytest.approx(-signed, abs=1e-12)
            assert np.allclose(contact.normal, sign * normal, atol=1e-12)
