"""Penetration depths of curved shapes against the hull of their sampled Minkowski difference.

A curved shape sampled on its rims is a polytope inside it, no farther than the sagitta
delta = radius * (1 - cos(pi / N)) from it: the sampled difference lies inside the true one and within
delta of it, so the true depth lies between the sampled hull's depth and that plus delta. With N = 2500
rim points delta is below 6e-7 (radius 0.7 at most): the comparison is exact to the 1e-6 asked of the depth.
"""
import numpy as np
import pytest
from scipy.spatial import ConvexHull, transform

import ostrel_pywrap as col

N = 2500
ANGLES = 2 * np.pi * np.arange(N) / N
RIM = np.stack([np.cos(ANGLES), np.sin(ANGLES), np.zeros(N)], axis=1)


def box_points(x, y, z):
    return np.array([[sx * x / 2, sy * y / 2, sz * z / 2] for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]), 0.0


def cylinder_points(radius, length):
    rim = radius * RIM
    return np.vstack([rim + [0, 0, length / 2], rim - [0, 0, length / 2]]), radius * (1 - np.cos(np.pi / N))


def cone_points(radius, length):
    return np.vstack([radius * RIM - [0, 0, length / 2], [[0, 0, length / 2]]]), radius * (1 - np.cos(np.pi / N))


def capsule_core(radius, length):
    """The capsule's segment: its radius is added to the depth of the segment."""
    return np.array([[0, 0, -length / 2], [0, 0, length / 2]]), 0.0


# (first shape and its points, second shape and its points, radius added to the hull's depth)
PAIRS = [
    ("box-cylinder", lambda: col.Box(1.0, 0.6, 0.8), box_points(1.0, 0.6, 0.8), lambda: col.Cylinder(0.6, 1.2),
     cylinder_points(0.6, 1.2), 0.0),
    ("box-cone", lambda: col.Box(0.8, 1.0, 0.6), box_points(0.8, 1.0, 0.6), lambda: col.Cone(0.7, 1.4),
     cone_points(0.7, 1.4), 0.0),
    ("capsule-cylinder", lambda: col.Capsule(0.3, 1.0), capsule_core(0.3, 1.0), lambda: col.Cylinder(0.6, 1.5),
     cylinder_points(0.6, 1.5), 0.3),
    ("capsule-cone", lambda: col.Capsule(0.2, 0.8), capsule_core(0.2, 0.8), lambda: col.Cone(0.7, 1.0),
     cone_points(0.7, 1.0), 0.2),
]


@pytest.mark.parametrize("name,make1,sampled1,make2,sampled2,radius", PAIRS, ids=[p[0] for p in PAIRS])
def test_depth_lies_between_the_sampled_hull_and_its_sagitta(name, make1, sampled1, make2, sampled2, radius):
    rng = np.random.default_rng(51)
    (points1, delta1), (points2, delta2) = sampled1, sampled2
    s1, s2 = make1(), make2()
    overlapping = 0
    for trial in range(8):
        R1, R2 = transform.Rotation.random(2, random_state=rng).as_matrix()
        t1 = rng.uniform(-1, 1, 3)
        t2 = t1 + 0.3 * rng.uniform(-1, 1, 3)
        world1, world2 = points1 @ R1.T + t1, points2 @ R2.T + t2
        difference = (world1[:, None, :] - world2[None, :, :]).reshape(-1, 3)
        equations = ConvexHull(difference).equations  # n·x + offset <= 0 inside
        hull_depth = -equations[:, 3].max() + radius
        if hull_depth <= 1e-3:
            continue
        overlapping += 1
        result = col.DistanceResult()
        d = col.distance(s1, col.Transform3s(R1, t1), s2, col.Transform3s(R2, t2), col.DistanceRequest(), result)
        depth = -d
        assert hull_depth - 1e-9 <= depth <= hull_depth + delta1 + delta2 + 1e-9, (name, trial, depth, hull_depth)
        p1, p2 = result.getNearestPoint1(), result.getNearestPoint2()
        np.testing.assert_allclose(p2 - p1, d * result.normal, atol=1e-9)
    assert overlapping >= 4, name
