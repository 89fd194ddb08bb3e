"""The GJK solver and the Minkowski difference as a Python user drives them."""
import gc

import numpy as np
import pytest

import ostrel_pywrap as col


def placed_pair(gap):
    """Two unit spheres whose surfaces are `gap` apart along x."""
    md = col.MinkowskiDiff()
    md.set(col.Sphere(1.0), col.Sphere(1.0), col.Transform3s(), col.Transform3s(np.eye(3), np.array([2.0 + gap, 0, 0])),
           False)
    return md


def test_enum_values_and_module_names():
    assert int(col.GJKStatus.Failed) == 1 and int(col.GJKStatus.DidNotRun) == 0
    assert col.Collision == col.GJKStatus.Collision and int(col.Collision) == 5
    assert int(col.GJKStatus.NoCollisionEarlyStopped) == 2
    assert int(col.GJKConvergenceCriterionType.Absolute) == 1
    assert int(col.GJKConvergenceCriterionType.Relative) == 0


def test_solver_settings_and_fields():
    gjk = col.GJK(128, 1e-6)
    assert gjk.getNumMaxIterations() == 128 and gjk.getTolerance() == 1e-6
    with pytest.raises(TypeError):
        col.GJK()
    gjk.gjk_variant = col.GJKVariant.NesterovAcceleration
    assert gjk.gjk_variant == col.GJKVariant.NesterovAcceleration
    with pytest.raises(TypeError):
        gjk.gjk_variant = 2
    ray = gjk.ray
    gjk.ray = np.array([1.0, 2.0, 3.0])
    np.testing.assert_array_equal(gjk.ray, [1, 2, 3])
    np.testing.assert_array_equal(ray, [1, 2, 3])  # a view of the field (shared memory on)
    gjk.support_hint = [3, 4]
    np.testing.assert_array_equal(gjk.support_hint, [3, 4])
    with pytest.raises(ValueError):
        gjk.support_hint = [1, 2, 3]
    gjk.reset(2**40, 1e-3)
    assert gjk.getNumMaxIterations() == 2**40


@pytest.mark.parametrize("variant", ["DefaultGJK", "PolyakAcceleration", "NesterovAcceleration"])
def test_evaluate_separated_and_overlapping(variant):
    gjk = col.GJK(128, 1e-10)
    gjk.gjk_variant = getattr(col.GJKVariant, variant)
    md = placed_pair(0.5)
    assert gjk.evaluate(md, np.array([1.0, 0, 0]), [0, 0]) == col.GJKStatus.NoCollision
    assert gjk.distance == pytest.approx(0.5)
    assert gjk.hasClosestPoints()
    w0, w1, n = np.zeros(3), np.zeros(3), np.zeros(3)
    gjk.getWitnessPointsAndNormal(md, w0, w1, n)
    np.testing.assert_allclose(w0, [1, 0, 0], atol=1e-9)
    np.testing.assert_allclose(w1, [1.5, 0, 0], atol=1e-9)
    np.testing.assert_allclose(n, [1, 0, 0], atol=1e-9)
    # Spheres are handled as points grown by their radii: overlapping spheres report the depth directly.
    assert gjk.evaluate(placed_pair(-0.25), np.array([1.0, 0, 0]), [0, 0]) == \
        col.GJKStatus.CollisionWithPenetrationInformation
    assert gjk.distance == pytest.approx(-0.25)


def test_early_break_and_core_overlap():
    gjk = col.GJK(128, 1e-10)
    gjk.setDistanceEarlyBreak(0.1)
    assert gjk.evaluate(placed_pair(3.0), np.array([1.0, 0, 0]), [0, 0]) == col.GJKStatus.NoCollisionEarlyStopped
    assert gjk.distance > 0.1
    md = col.MinkowskiDiff()
    md.set(col.Box(1, 1, 1), col.Box(1, 1, 1), col.Transform3s(), col.Transform3s(np.eye(3), np.array([0.5, 0, 0])),
           True)
    gjk = col.GJK(128, 1e-10)
    assert gjk.evaluate(md, np.array([1.0, 0, 0]), [0, 0]) == col.GJKStatus.Collision
    assert not gjk.hasClosestPoints()


def test_minkowski_difference_supports_and_lifetimes():
    md = col.MinkowskiDiff()
    assert md.set(col.Box(2, 2, 2), col.Sphere(0.5), True) is None
    assert md.set(col.Box(2, 2, 2), col.Sphere(0.5), col.Transform3s(), col.Transform3s(), False) is None
    gc.collect()  # the temporaries above are kept alive by the difference
    p, hint = md.support0(np.array([1.0, -1, 1]), 0, True)
    np.testing.assert_allclose(p, [1, -1, 1])
    p, hint = md.support1(np.array([0.0, 0, 1]), 0, True)
    np.testing.assert_allclose(p, [0, 0, 0.5])
    assert md.swept_sphere_radius == (0.0, 0.5)
    s0, s1, h = np.zeros(3), np.zeros(3), np.zeros(2, dtype=np.int32)
    md.support(np.array([1.0, 1, 1]), s0, s1, h)
    np.testing.assert_allclose(s0, [1, 1, 1])
    np.testing.assert_allclose(s1, [0, 0, 0])  # set with option 0: the sphere's core, its centre
    md.normalize_support_direction = True
    assert md.normalize_support_direction is True


@pytest.mark.parametrize("call", [
    lambda md: md.set(col.BVHModelOBBRSS(), col.Sphere(1), True),
    lambda md: md.set(col.Box(1, 1, 1), 3, True),
])
def test_non_shapes_are_refused(call):
    with pytest.raises(TypeError):
        call(col.MinkowskiDiff())


def test_unset_difference_and_none_raise_instead_of_crashing():
    md = col.MinkowskiDiff()
    with pytest.raises(ValueError):
        md.set(None, col.Sphere(1), True)
    with pytest.raises(RuntimeError):
        md.support0(np.zeros(3), 0, True)
    with pytest.raises(ValueError):
        col.GJK(10, 1e-6).evaluate(md, np.array([1.0, 0, 0]), [0, 0])
    with pytest.raises(RuntimeError):
        col.GJK(10, 1e-6).getWitnessPointsAndNormal(placed_pair(1.0), np.zeros(3), np.zeros(3), np.zeros(3))
    s1 = np.full(3, 7.0)
    with pytest.raises(ValueError):
        placed_pair(1.0).support(np.ones(3), np.zeros(2), s1, np.zeros(2, dtype=np.int32))
    np.testing.assert_array_equal(s1, [7, 7, 7])  # nothing written when an output is refused
    with pytest.raises(TypeError):
        placed_pair(1.0).support(np.ones(3), np.zeros(3), s1, np.zeros(2))  # a hint of floats
