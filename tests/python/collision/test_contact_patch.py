"""Contact patches as a Python user computes and reads them."""
import gc
import math

import numpy as np
import pytest

import ostrel_pywrap as col


def placed(z, rotation=None):
    return col.Transform3s(np.eye(3) if rotation is None else rotation, np.array([0.0, 0.0, z]))


def patches(g1, tf1, g2, tf2, request=None):
    collision_result = col.CollisionResult()
    assert col.collide(g1, tf1, g2, tf2, col.CollisionRequest(), collision_result) == 1
    request = col.ContactPatchRequest() if request is None else request
    result = col.ContactPatchResult(request)
    assert col.computeContactPatch(g1, tf1, g2, tf2, collision_result, request, result) is None
    return result, collision_result


def area(patch):
    """Area of the patch polygon, measured in its plane."""
    n = patch.getNormal()
    pts = [patch.getPoint(i) for i in range(patch.size())]
    return 0.5 * abs(sum(np.dot(np.cross(pts[i], pts[(i + 1) % len(pts)]), n) for i in range(len(pts))))


def test_enum_and_module_names():
    assert col.DEFAULT == col.ContactPatchDirection.DEFAULT and int(col.DEFAULT) == 0
    assert col.INVERTED == col.ContactPatchDirection.INVERTED and int(col.INVERTED) == 1
    assert "ContactPatch constructor." in col.ContactPatch.__init__.__doc__
    assert "ContactPatchRequest constructor." in col.ContactPatchRequest.__init__.__doc__
    assert "Default constructor." in col.ContactPatchResult.__init__.__doc__


def test_analytic_patches():
    big, unit = col.Box(2, 2, 2), col.Box(1, 1, 1)
    c, s = math.cos(math.pi / 4), math.sin(math.pi / 4)
    yaw = np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])
    cases = [  # name, shape 1, shape 2, placement of 2, samples, points, area
        ("box on box", big, unit, placed(1.45), 12, 4, 1.0),
        ("turned box", unit, unit, placed(0.98, yaw), 12, 8, 2 * (math.sqrt(2) - 1)),
        ("turned box reduced", unit, unit, placed(0.98, yaw), 4, 4, None),
        ("cylinder on box", big, col.Cylinder(0.5, 1), placed(1.49), 10, 10, 5 * 0.25 * math.sin(2 * math.pi / 10)),
        ("sphere on plane", col.Plane(np.array([0.0, 0, 1]), 0), col.Sphere(0.5), placed(0.45), 12, 1, 0.0),
    ]
    for name, g1, g2, tf2, samples, size, expected in cases:
        result, _ = patches(g1, col.Transform3s(), g2, tf2, col.ContactPatchRequest(1, samples))
        assert result.numContactPatches() == 1, name
        patch = result.getContactPatch(0)
        assert patch.size() == size, name
        np.testing.assert_allclose(patch.getNormal(), [0, 0, 1], atol=1e-6, err_msg=name)
        if expected is not None:
            assert area(patch) == pytest.approx(expected, abs=1e-6), name
        else:
            assert 0 < area(patch) < 2 * (math.sqrt(2) - 1), name
        for i in range(patch.size()):
            gap = patch.getPointShape1(i) - patch.getPointShape2(i)
            np.testing.assert_allclose(gap, patch.penetration_depth * patch.getNormal(), atol=1e-12, err_msg=name)


def test_patch_members():
    assert col.ContactPatch().size() == 0 and col.ContactPatch(preallocated_size=5).size() == 0
    patch = col.ContactPatch(5)
    with pytest.raises(TypeError):
        patch.direction = 1
    patch.direction = col.ContactPatchDirection.INVERTED
    assert patch.direction == col.INVERTED
    tf = patch.tf
    tf.setTranslation(np.array([1.0, 2, 3]))
    np.testing.assert_array_equal(patch.tf.getTranslation(), [1, 2, 3])
    other = col.Transform3s()
    patch.tf = other
    other.setTranslation(np.array([5.0, 5, 5]))
    np.testing.assert_array_equal(patch.tf.getTranslation(), [0, 0, 0])
    patch.addPoint(np.array([0.5, 0.0, 3.0]))
    point = patch.getPoint(0)
    np.testing.assert_allclose(point, [0.5, 0, 0])  # projected onto the patch plane
    point[0] = 9
    np.testing.assert_allclose(patch.getPoint(0), [0.5, 0, 0])
    with pytest.raises(IndexError):
        patch.getPoint(1)
    with pytest.raises(TypeError):
        patch.addPoint(np.zeros(2))
    assert patch.size() == 1
    with pytest.raises(OverflowError):
        patch.getPoint(-1)
    with pytest.raises(TypeError):
        patch.isSame(patch)
    with pytest.raises(TypeError):
        patch.isSame(other=patch, tolerance=0.1)
    assert patch.isSame(patch, 0.1)
    # The frame read from a patch keeps the patch alive.
    frame = col.ContactPatch().tf
    gc.collect()
    frame.setTranslation(np.array([1.0, 0, 0]))
    np.testing.assert_array_equal(frame.getTranslation(), [1, 0, 0])

    vec = col.StdVec_ContactPatch()
    vec.append(patch)
    close = col.ContactPatch(5)
    close.direction = col.INVERTED
    close.addPoint(np.array([0.5 + 1e-3, 0.0, 0.0]))
    assert patch.isSame(close, 1e-2) and close not in vec and patch in vec


def test_request_and_result_members():
    assert col.ContactPatchRequest().max_num_patch == 1
    for args, samples in [((4, 2), 3), ((4, 0), 3), ((4, 3), 3), ((4, 4), 4), ((4,), 12)]:
        request = col.ContactPatchRequest(*args)
        assert request.getNumSamplesCurvedShapes() == samples, args
        assert request.getPatchTolerance() == 0.001
    collision_request = col.CollisionRequest()
    collision_request.num_max_contacts = 7
    request = col.ContactPatchRequest(collision_request, 1, 0.5)
    assert (request.max_num_patch, request.getNumSamplesCurvedShapes(), request.getPatchTolerance()) == (7, 3, 0.5)
    request = col.ContactPatchRequest(max_num_patch=2, num_samples_curved_shapes=6)
    assert request.getNumSamplesCurvedShapes() == 6
    with pytest.raises(TypeError):
        col.ContactPatchRequest(num_samples_curved_shapes=6)
    with pytest.raises(ValueError):
        col.ContactPatchRequest(1, 12, -1.0)
    request.max_num_patch = 0
    with pytest.raises(OverflowError):
        request.max_num_patch = -1
    assert request.max_num_patch == 0
    for bad in (2, 1 << 40):
        with pytest.raises(ValueError):
            request.setNumSamplesCurvedShapes(bad)
    with pytest.raises(ValueError):
        request.setPatchTolerance(float("nan"))
    vec = col.StdVec_ContactPatchRequest()
    vec.append(col.ContactPatchRequest(3, 5, 0.01))
    twin = col.ContactPatchRequest(3, 5, 0.01)
    assert twin in vec and vec[0] != twin

    result = col.ContactPatchResult(col.ContactPatchRequest(2))
    with pytest.raises(TypeError):
        col.ContactPatchResult(request=col.ContactPatchRequest(2))
    assert result.check(col.ContactPatchRequest(2)) and not result.check(col.ContactPatchRequest(3))
    first = result.getUnusedContactPatch()
    assert isinstance(first, col.ContactPatch) and result.numContactPatches() == 1
    result.getUnusedContactPatch()
    with pytest.raises(RuntimeError):
        result.getUnusedContactPatch()
    copy = result.getContactPatch(0)
    copy.penetration_depth = 3
    assert result.getContactPatch(0).penetration_depth == 0
    with pytest.raises(IndexError):
        result.getContactPatch(2)
    result.clear()
    assert result.numContactPatches() == 0
    results = col.StdVec_ContactPatchResult()
    results.append(result)
    assert col.ContactPatchResult(col.ContactPatchRequest(2)) in results


def test_computation_forms_and_bad_input():
    a, b = col.Box(1, 1, 1), col.Box(1, 1, 1)
    result, collision_result = patches(a, col.Transform3s(), b, placed(0.9))
    assert result.getContactPatch(0).size() == 4
    request = col.ContactPatchRequest()
    o1, o2 = col.CollisionObject(a, col.Transform3s()), col.CollisionObject(b, placed(0.9))
    by_objects = col.ContactPatchResult()
    collision_objects = col.CollisionResult()
    col.collide(o1, o2, col.CollisionRequest(), collision_objects)
    col.computeContactPatch(o1, o2, collision_objects, request, by_objects)
    assert by_objects.getContactPatch(0).isSame(result.getContactPatch(0), 1e-12)

    functor = col.ComputeContactPatch(col.Box(1, 1, 1), b)  # keeps its first box alive
    gc.collect()
    with pytest.raises(ValueError):  # the collision result names another pair
        functor(col.Transform3s(), placed(0.9), collision_result, request, col.ContactPatchResult())
    functor = col.ComputeContactPatch(a, b)
    for _ in range(2):
        out = col.ContactPatchResult()
        assert functor(col.Transform3s(), placed(0.9), collision_result, request, out) is None
        assert out.getContactPatch(0).isSame(result.getContactPatch(0), 1e-12)

    with pytest.raises(ValueError):
        col.computeContactPatch(None, col.Transform3s(), b, placed(0.9), collision_result, request, result)
    with pytest.raises(ValueError):
        col.computeContactPatch(None, o2, collision_result, request, result)
    with pytest.raises(ValueError):
        col.ComputeContactPatch(None, b)
    with pytest.raises(TypeError):
        col.ComputeContactPatch()
    with pytest.raises(TypeError):  # six arguments, or a request in place of the result
        col.computeContactPatch(a, col.Transform3s(), b, placed(0.9), collision_result, request)
    with pytest.raises(TypeError):
        col.computeContactPatch(o1, o2, collision_result, request, request)
    with pytest.raises(TypeError):
        col.computeContactPatch(o1, o2, collision_result, request, result=result)
    mesh = col.BVHModelOBBRSS()
    with pytest.raises(ValueError):
        col.ComputeContactPatch(mesh, b)
    bad = col.ContactPatchRequest()
    bad.max_num_patch = 1
    bare = col.CollisionRequest()
    bare.enable_contact = False
    bare_result = col.CollisionResult()
    col.collide(a, col.Transform3s(), b, placed(0.9), bare, bare_result)
    untouched = col.ContactPatchResult()
    with pytest.raises(ValueError):
        col.computeContactPatch(a, col.Transform3s(), b, placed(0.9), bare_result, bad, untouched)
    assert untouched.numContactPatches() == 0
