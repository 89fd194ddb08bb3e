"""HeightFieldOBBRSS and HeightFieldAABB: construction, nodes, new heights, bad archives."""
import pickle

import numpy as np
import pytest

import ostrel_pywrap as col

CLASSES = [(col.HeightFieldOBBRSS, col.NODE_TYPE.HF_OBBRSS), (col.HeightFieldAABB, col.NODE_TYPE.HF_AABB)]
HEIGHTS = np.array([[0.0, 1.0, 2.0], [3.0, -1.0, 0.5]])


@pytest.mark.parametrize("cls,node_type", CLASSES)
def test_construction_getters_and_nodes(cls, node_type):
    a, b = cls(2.0, 4.0, HEIGHTS), cls(2.0, 4.0, HEIGHTS, 0.0)
    for hf in (a, b):
        # The height -1 lies below the base 0: the base goes down under it by the field's larger side.
        assert (hf.getXDim(), hf.getYDim(), hf.getMinHeight(), hf.getMaxHeight()) == (2.0, 4.0, -5.0, 3.0)
        assert np.array_equal(hf.getXGrid(), [-1, 0, 1]) and np.array_equal(hf.getYGrid(), [2, -2])
        assert np.array_equal(hf.getHeights(), HEIGHTS)
    assert a.getNodeType() == node_type and issubclass(cls, col.CollisionGeometry)
    root = a.getBV(0)
    assert (root.x_id, root.x_size, root.y_id, root.y_size, root.max_height) == (0, 2, 0, 1, 3.0)
    leaf = a.getBV(2)
    assert (leaf.x_size, leaf.y_size) == (1, 1)
    with pytest.raises(IndexError, match="index is out of range"):
        a.getBV(3)
    with pytest.raises(IndexError):
        cls().getBV(0)
    clone = a.clone()
    assert type(clone) is cls and clone.id() != a.id()
    with pytest.raises(ValueError):
        cls(2.0, 4.0, np.zeros((1, 3)))


@pytest.mark.parametrize("cls,node_type", CLASSES)
def test_update_heights(cls, node_type):
    hf = cls(2.0, 4.0, HEIGHTS)
    node = hf.getBV(0)
    hf.updateHeights(HEIGHTS + 5)
    assert hf.getMaxHeight() == 8.0 and hf.getBV(0).max_height == 8.0
    assert node.max_height == 3.0  # nodes are handed out as copies
    assert hf.aabb_local.max_[2] == 8.0
    with pytest.raises(ValueError):
        hf.updateHeights(np.zeros((3, 3)))
    assert np.array_equal(hf.getHeights(), HEIGHTS + 5)


@pytest.mark.parametrize("cls,node_type", CLASSES)
def test_crafted_archives_are_refused(cls, node_type):
    hf = cls(2.0, 4.0, HEIGHTS)
    text = hf.saveToString()
    tokens = text.split(" ")
    crafted = [
        (" ".join(tokens[:-1] + ["4"]),  # num_bvs differs from the nodes
         ValueError, "^HeightField: the node count does not match the nodes.$"),
        (text.replace(" 3 -1.00000000000000000e+00 0.00000000000000000e+00 1.00000000000000000e+00",
                      " 2 -1.00000000000000000e+00 0.00000000000000000e+00", 1),  # x grid shorter than heights
         ValueError, "^HeightField: the grids do not match the heights.$"),
        (text.replace(" 2 3 ", " 100000000 100000000 ", 1),  # a height grid without its bytes
         RuntimeError, "^input stream error - count 10000000000000000 exceeds what the archive holds$"),
    ]
    assert all(bad != text for bad, _, _ in crafted)
    for bad, error, message in crafted:
        target = cls(2.0, 4.0, HEIGHTS)
        with pytest.raises(error, match=message):
            target.loadFromString(bad)
        assert np.array_equal(target.getHeights(), HEIGHTS) and target.getXGrid().shape == (3,)
    copy = pickle.loads(pickle.dumps(hf))
    assert np.array_equal(copy.getHeights(), HEIGHTS) and copy.getBV(0).max_height == 3.0


def placed(x, y, z):
    return col.Transform3s(np.eye(3), np.array([x, y, z]))


def contacts(g1, tf1, g2, tf2):
    request, result = col.CollisionRequest(), col.CollisionResult()
    request.num_max_contacts = 100
    col.collide(g1, tf1, g2, tf2, request, result)
    return result.getContacts()


def deepest(g1, tf1, g2, tf2, n):
    request, result = col.CollisionRequest(), col.CollisionResult()
    request.num_max_contacts = n
    col.collide(g1, tf1, g2, tf2, request, result)
    return max(result.getContacts(), key=lambda c: c.penetration_depth)


@pytest.mark.parametrize("cls,node_type", CLASSES)
def test_contacts_come_from_the_surface(cls, node_type):
    # A flat field of 2.5 cm cells whose solid reaches 0.5 m down, a sphere of 2 cm with its centre 5 mm, 1 cm
    # and 10 cm under the surface: pushed straight up by the depth below the surface, never across a cell wall.
    hf, sphere = cls(1.0, 1.0, np.zeros((41, 41)), -0.5), col.Sphere(0.02)
    for under in (0.005, 0.01, 0.1):
        found = contacts(hf, col.Transform3s(), sphere, placed(0.0031, 0.0042, -under))
        assert found
        for c in found:
            np.testing.assert_allclose(c.normal, [0, 0, 1], atol=1e-9)
        assert max(c.penetration_depth for c in found) == pytest.approx(0.02 + under, abs=1e-9)
        swapped = contacts(sphere, placed(0.0031, 0.0042, -under), hf, col.Transform3s())
        assert [tuple(-c.normal) for c in swapped] == [tuple(c.normal) for c in found]
        d = col.distance(hf, col.Transform3s(), sphere, placed(0.0031, 0.0042, -under), col.DistanceRequest(),
                         col.DistanceResult())
        assert d == pytest.approx(-0.02 - under, abs=1e-9)


@pytest.mark.parametrize("cls,node_type", CLASSES)
def test_a_sphere_through_a_field_of_no_thickness_leaves_it_the_shorter_way(cls, node_type):
    # Heights on the base: a 2 cm sphere with its centre 5 mm above goes up, 5 mm below goes down, 15 mm deep.
    hf, sphere = cls(1.0, 1.0, np.zeros((41, 41)), 0.0), col.Sphere(0.02)
    for z, up in ((0.005, [0, 0, 1]), (-0.005, [0, 0, -1])):
        found = contacts(hf, col.Transform3s(), sphere, placed(0.0061, 0.0117, z))
        assert found
        for c in found:
            np.testing.assert_allclose(c.normal, up, atol=1e-9)
        assert max(c.penetration_depth for c in found) == pytest.approx(0.015, abs=1e-9)
        swapped = contacts(sphere, placed(0.0061, 0.0117, z), hf, col.Transform3s())
        assert [tuple(-c.normal) for c in swapped] == [tuple(c.normal) for c in found]
        result = col.DistanceResult()
        d = col.distance(hf, col.Transform3s(), sphere, placed(0.0061, 0.0117, z), col.DistanceRequest(), result)
        assert d == pytest.approx(-0.015, abs=1e-9)
        np.testing.assert_allclose(result.normal, up, atol=1e-9)


@pytest.mark.parametrize("cls,node_type", CLASSES)
def test_heights_below_the_base_answer_as_a_surface(cls, node_type):
    # The three-argument form passes the base 0; heights of -0.1 take it down to 1 m under them (the field's
    # side): a sphere above the surface, on it or sunk 5 or 10 mm under it is pushed up.
    hf, sphere = cls(1.0, 1.0, np.full((11, 11), -0.1)), col.Sphere(0.02)
    assert (hf.getMinHeight(), hf.getMaxHeight()) == (-0.1 - 1.0, -0.1)
    assert len(contacts(hf, col.Transform3s(), sphere, placed(0.01, 0.02, -0.1 + 0.05))) == 0
    for z, depth in ((0.01, 0.01), (0.0, 0.02), (-0.005, 0.025), (-0.01, 0.03)):
        found = contacts(hf, col.Transform3s(), sphere, placed(0.01, 0.02, -0.1 + z))
        assert found and all(np.allclose(c.normal, [0, 0, 1], atol=1e-9) for c in found)
        assert max(c.penetration_depth for c in found) == pytest.approx(depth, abs=1e-9)


def test_a_sphere_under_a_wavy_surface_reaches_its_radius_past_its_centres_distance_to_it():
    # Waves of 2 cm over 2.5 cm cells; a 2 cm sphere whose centre lies 5 mm and 1 cm under the surface reaches
    # into the solid by its radius plus the centre's distance to the surface (over the triangles about it).
    n, r = 41, 0.02
    xs, ys = np.linspace(-0.5, 0.5, n), np.linspace(0.5, -0.5, n)
    heights = 0.02 * np.sin(40 * xs)[None, :] * np.cos(30 * ys)[:, None]

    def corner(i, j):
        return np.array([xs[j], ys[i], heights[i, j]])

    def surface(x, y):
        j, i = int((x + 0.5) // 0.025), int((0.5 - y) // 0.025)
        u, v = (x + 0.5) / 0.025 - j, (0.5 - y) / 0.025 - i
        h00, h01, h10, h11 = heights[i, j], heights[i, j + 1], heights[i + 1, j], heights[i + 1, j + 1]
        return h00 + u * (h01 - h00) + v * (h11 - h01) if u >= v else h00 + v * (h10 - h00) + u * (h11 - h10)

    point, request = col.Sphere(1e-9), col.DistanceRequest()

    def gap(centre):
        at, best = placed(*centre), np.inf
        for i in range(n - 1):
            for j in range(n - 1):
                if abs(xs[j] - centre[0]) > 0.06 or abs(ys[i] - centre[1]) > 0.06:
                    continue
                for a, b, c in ((corner(i, j), corner(i, j + 1), corner(i + 1, j + 1)),
                                (corner(i, j), corner(i + 1, j + 1), corner(i + 1, j))):
                    d = col.distance(col.TriangleP(a, b, c), col.Transform3s(), point, at, request, col.DistanceResult())
                    best = min(best, d + 1e-9)
        return best

    sphere = col.Sphere(r)
    for cls, _ in CLASSES:
        hf = cls(1.0, 1.0, heights, -1.0)
        for x, y in ((0.0361, 0.1537), (-0.1389, -0.0522), (0.2485, 0.1284)):
            for under in (0.005, 0.01):
                centre = (x, y, surface(x, y) - under)
                exact = r + gap(centre)
                found = contacts(hf, col.Transform3s(), sphere, placed(*centre))
                swapped = contacts(sphere, placed(*centre), hf, col.Transform3s())
                for depths in ([c.penetration_depth for c in found], [c.penetration_depth for c in swapped]):
                    assert max(depths) <= exact + 1e-9 and max(depths) == pytest.approx(exact, abs=1e-6)
                d = col.distance(hf, col.Transform3s(), sphere, placed(*centre), request, col.DistanceResult())
                assert d == pytest.approx(-max(c.penetration_depth for c in found), abs=1e-9)


def test_a_large_tilted_box_on_a_fine_flat_field_gets_its_exact_depth():
    # 401 x 401 heights over 1 m: a box of 0.9 m tilted so that one corner lies 2 cm under the surface spans
    # more cells than the convex block about a shape may hold; only its low corner need be in the block.
    box = col.Box(0.9, 0.9, 0.1)
    a, b = np.radians(25), np.radians(20)
    tilt = np.array([[1, 0, 0], [0, np.cos(a), -np.sin(a)], [0, np.sin(a), np.cos(a)]]) @ np.array(
        [[np.cos(b), 0, np.sin(b)], [0, 1, 0], [-np.sin(b), 0, np.cos(b)]])
    corners = np.array([[x, y, z] for x in (-0.45, 0.45) for y in (-0.45, 0.45) for z in (-0.05, 0.05)])
    at = col.Transform3s(tilt, np.array([0.003, 0.001, -(corners @ tilt.T)[:, 2].min() - 0.02]))
    for cls, _ in CLASSES:
        hf = cls(1.0, 1.0, np.zeros((401, 401)), -0.5)
        for n in (1, 64):
            for found, up in ((deepest(hf, col.Transform3s(), box, at, n), 1),
                              (deepest(box, at, hf, col.Transform3s(), n), -1)):
                assert found.penetration_depth == pytest.approx(0.02, abs=1e-8)
                np.testing.assert_allclose(found.normal, [0, 0, up], atol=1e-8)
        result = col.DistanceResult()
        d = col.distance(hf, col.Transform3s(), box, at, col.DistanceRequest(), result)
        assert d == pytest.approx(-0.02, abs=1e-8)
        np.testing.assert_allclose(result.normal, [0, 0, 1], atol=1e-8)


@pytest.mark.parametrize("cls,node_type", CLASSES)
def test_several_contacts_within_a_margin_keep_the_deepest_and_the_slopes_normal(cls, node_type):
    # 81 x 41 heights over 2 m x 1 m, a slope 0.25 + 0.2 x up to x = 0: a capsule lying across it 0.5 mm deep.
    xs = np.linspace(-1, 1, 81)
    hf = cls(2.0, 1.0, np.tile(0.25 + 0.2 * np.minimum(xs, 0), (41, 1)), -0.05)
    up = np.array([-0.2, 0.0, 1.0]) / np.hypot(0.2, 1.0)
    across = np.array([[1.0, 0, 0], [0, 0, -1], [0, 1, 0]])
    centre = np.array([-0.2375, -0.1125, 0.25 + 0.2 * -0.2375]) + (0.02 - 0.0005) * up
    capsule, tf = col.Capsule(0.02, 0.06), col.Transform3s(across, centre)
    for margin in (0.0, 0.005):
        one, several = col.CollisionResult(), col.CollisionResult()
        request = col.CollisionRequest(col.CollisionRequestFlag.CONTACT, 1)
        request.security_margin = margin
        col.collide(hf, col.Transform3s(), capsule, tf, request, one)
        request.num_max_contacts = 4
        col.collide(hf, col.Transform3s(), capsule, tf, request, several)
        contacts = several.getContacts()
        assert 1 <= len(contacts) <= 4
        assert np.allclose(contacts[0].pos, one.getContact(0).pos, atol=1e-12)
        positions = [tuple(np.round(c.pos, 9)) for c in contacts]
        assert len(set(positions)) == len(positions)
        for c in contacts:
            assert c.penetration_depth == pytest.approx(0.0005, abs=1e-9)
            assert np.allclose(c.normal, up, atol=1e-9)
    request = col.DistanceRequest()
    assert col.distance(hf, col.Transform3s(), capsule, tf, request, col.DistanceResult()) == pytest.approx(-0.0005, abs=1e-12)


def deepest_answers(hf, shape, at):
    """The deepest contact of both argument orders, 1 and 64 contacts asked, and the distance: (depth, normal
    from the field towards the shape)."""
    out = []
    for n in (1, 64):
        c = deepest(hf, col.Transform3s(), shape, at, n)
        out.append((c.penetration_depth, c.normal))
        c = deepest(shape, at, hf, col.Transform3s(), n)
        out.append((c.penetration_depth, -c.normal))
    result = col.DistanceResult()
    out.append((-col.distance(hf, col.Transform3s(), shape, at, col.DistanceRequest(), result), result.normal))
    return out


@pytest.mark.parametrize("cls,node_type", CLASSES)
def test_heights_near_a_plane_answer_as_the_plane(cls, node_type):
    # 0.2 + 0.5 x on 9 x 9 heights over [-1, 1]^2 and a box sunk its full height: rounded to float32 or changed
    # by up to 1e-9, within how far they lie off and 1e-6 of the box of the plane's exact answer.
    xs = np.linspace(-1.0, 1.0, 9)
    slope = np.tile(0.2 + 0.5 * xs, (9, 1))
    rng = np.random.default_rng(7)
    box, at = col.Box(0.3, 0.2, 0.2), placed(0.25, 0.0, 0.225)
    exact, normal = 0.275 / np.sqrt(1.25), np.array([-0.5, 0.0, 1.0]) / np.sqrt(1.25)
    for heights in (slope, slope.astype(np.float32).astype(float), slope + rng.uniform(-1e-9, 1e-9, slope.shape)):
        off = np.abs(heights - slope).max()
        for depth, n in deepest_answers(cls(2.0, 2.0, heights, -1.0), box, at):
            assert depth == pytest.approx(exact, abs=off + 0.3e-6)
            np.testing.assert_allclose(n, normal, atol=off + 1e-6)
    noisy_flat = rng.uniform(-1e-9, 1e-9, (9, 9))
    for depth, n in deepest_answers(cls(2.0, 2.0, noisy_flat, -1.0), box, placed(0.25, 0.0, -0.05)):
        assert depth == pytest.approx(0.15, abs=1e-9 + 0.3e-6)


def turned(axis, angle):
    axis = np.asarray(axis, float) / np.linalg.norm(axis)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return np.eye(3) + np.sin(angle) * k + (1 - np.cos(angle)) * k @ k


def test_a_curved_shape_on_flat_ground_has_one_contact_in_a_set():
    # Ellipsoids sunk into flat ground: their lowest point is their one contact with the solid; the cells
    # about it and the solid's block found it with points some 1e-7 apart, which made two contacts of it (in
    # 41 of 384 such placements).
    hf = col.HeightFieldOBBRSS(0.8, 0.64, np.full((17, 21), 0.1), 0.0)
    cases = [((0.03, 0.03, 0.07), [1, 0, 0], 1.1, -0.27, 0.003), ((0.03, 0.03, 0.07), [1, 0, 0], 1.1, 0.05, 0.011),
             ((0.03, 0.03, 0.07), [0, 1, 0.3], 1.1, -0.13, 0.011), ((0.03, 0.03, 0.07), [0, 1, 0.3], 1.9, -0.27, 0.003)]
    for radii, axis, angle, x, sink in cases:
        rotation = turned(axis, angle)
        low = np.sqrt(((rotation.T @ [0, 0, 1]) ** 2 * np.square(radii)).sum())
        at = col.Transform3s(rotation, np.array([x, 0.07, 0.1 + low - sink]))
        request, result = col.CollisionRequest(col.CollisionRequestFlag.CONTACT, 4), col.CollisionResult()
        col.collide(hf, col.Transform3s(), col.Ellipsoid(*radii), at, request, result)
        assert result.numContacts() == 1, [c.pos for c in result.getContacts()]
        assert result.getContact(0).penetration_depth == pytest.approx(sink, abs=1e-9)
        np.testing.assert_allclose(result.getContact(0).normal, [0, 0, 1], atol=1e-8)


@pytest.mark.parametrize("cls,node_type", CLASSES)
def test_update_heights_answers_as_a_new_field(cls, node_type):
    # The base given first holds for every new heights: -0.1 takes it down to -1.1, 0.2 brings it back to 0.
    sphere, at = col.Sphere(0.05), placed(0.1, 0.1, -0.3)
    hf = cls(1.0, 1.0, np.full((3, 3), 0.1), 0.0)
    for h, base in ((-0.1, -1.1), (0.2, 0.0), (-0.3, -1.3), (0.05, 0.0)):
        hf.updateHeights(np.full((3, 3), h))
        fresh = cls(1.0, 1.0, np.full((3, 3), h), 0.0)
        assert hf.getMinHeight() == fresh.getMinHeight() == pytest.approx(base, abs=1e-15)
        assert hf == fresh
        d = col.distance(hf, col.Transform3s(), sphere, at, col.DistanceRequest(), col.DistanceResult())
        assert d == col.distance(fresh, col.Transform3s(), sphere, at, col.DistanceRequest(), col.DistanceResult())
    hf.updateHeights(np.full((3, 3), 0.2))
    d = col.distance(hf, col.Transform3s(), sphere, at, col.DistanceRequest(), col.DistanceResult())
    assert d == pytest.approx(0.25, abs=1e-9)


S = np.sqrt(0.5)
EDGE = 0.05 - 0.03 * np.sqrt(2)
WALLS = [  # centre of a 5 cm sphere, depth, normal
    ("inside, +x wall", (0.48, 0.05, -0.1), 0.07, (1, 0, 0)),
    ("inside, -x wall", (-0.48, -0.05, -0.1), 0.07, (-1, 0, 0)),
    ("inside, +y wall", (0.05, 0.48, -0.1), 0.07, (0, 1, 0)),
    ("inside, -y wall", (-0.05, -0.48, -0.1), 0.07, (0, -1, 0)),
    ("inside, base", (0.1, 0.1, -0.38), 0.07, (0, 0, -1)),
    ("outside, +x wall", (0.53, 0.05, -0.1), 0.02, (1, 0, 0)),
    ("outside, -x wall", (-0.53, -0.05, -0.1), 0.02, (-1, 0, 0)),
    ("outside, +y wall", (0.05, 0.53, -0.1), 0.02, (0, 1, 0)),
    ("outside, -y wall", (-0.05, -0.53, -0.1), 0.02, (0, -1, 0)),
    ("outside, base", (0.1, 0.1, -0.43), 0.02, (0, 0, -1)),
    ("outside, corner +x +y", (0.53, 0.53, -0.1), EDGE, (S, S, 0)),
    ("outside, corner -x -y", (-0.53, -0.53, -0.1), EDGE, (-S, -S, 0)),
    ("outside, +x wall and base", (0.53, 0.1, -0.43), EDGE, (S, 0, -S)),
]


@pytest.mark.parametrize("cls,node_type", CLASSES)
@pytest.mark.parametrize("name,centre,depth,normal", WALLS, ids=[w[0] for w in WALLS])
def test_each_border_wall_and_the_base_bound_a_sphere(cls, node_type, name, centre, depth, normal):
    # A sloped slab over [-0.5, 0.5]^2 from -0.4 up to 0.1 + 0.05 x - 0.03 y: the nearest wall or base is the
    # sphere's contact, from inside the slab (2 cm in) and from outside (3 cm out).
    xs, ys = np.linspace(-0.5, 0.5, 5), np.linspace(0.5, -0.5, 5)
    hf = cls(1.0, 1.0, 0.1 + 0.05 * xs[None, :] - 0.03 * ys[:, None], -0.4)
    for found, n in deepest_answers(hf, col.Sphere(0.05), placed(*centre)):
        assert found == pytest.approx(depth, abs=1e-12)
        np.testing.assert_allclose(n, normal, atol=1e-9)
