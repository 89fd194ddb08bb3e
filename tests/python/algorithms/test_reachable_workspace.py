"""The reachable workspace of a frame: the arc of a one-joint arm, the sphere of a ball joint and its hull,
the sampling order, the collision form and the refusals."""
import math

import numpy as np
import pytest

import velkor
from velkor import SE3
import dornquib


def arm(joint, reach=0.5, velocity=1.0):
    """One joint at the origin and a frame `reach` along x from it."""
    model = velkor.Model()
    j = model.addJoint(0, joint, SE3.Identity(), "joint")
    model.velocityLimit = np.full(model.nv, velocity)
    frame = model.addFrame(velkor.Frame("tip", j, 0, SE3(np.eye(3), np.array([reach, 0.0, 0.0])),
                                        velkor.FrameType.OP_FRAME), False)
    return model, frame


def hull_volume(vertex, faces):
    centre = vertex.mean(axis=1)
    a, b, c = (vertex[:, faces[k]] - centre[:, None] for k in range(3))
    return np.einsum("ij,ij->j", a, np.cross(b, c, axis=0)).sum() / 6.0


def test_one_revolute_joint_reaches_its_arc():
    model, frame = arm(velkor.JointModelRZ(), reach=0.5, velocity=2.0)
    model.lowerPositionLimit = np.array([-0.3])
    model.upperPositionLimit = np.array([1.0])
    q0, T = np.array([0.2]), 0.25
    vertex = velkor.reachableWorkspace(model, q0, T, frame, 8, 1)
    # The velocity box: [max(-0.5 / T, -2), min(0.8 / T, 2)] = [-2, 2]; the grid stops before v_max.
    angles = 0.2 + T * (-2.0 + 4.0 * np.arange(8) / 8)
    expected = np.vstack([0.5 * np.cos(angles), 0.5 * np.sin(angles), np.zeros(8)])
    assert vertex.shape == (3, 8) and np.allclose(vertex, expected, atol=1e-12)
    # On the upper limit nothing moves forward; a flat set of points has no hull.
    at_limit = velkor.reachableWorkspace(model, np.array([1.0]), T, frame, 4, 1)
    assert np.all(np.arctan2(at_limit[1], at_limit[0]) <= 1.0 + 1e-12)
    with pytest.raises(ValueError, match="no 3-D convex hull"):
        velkor.reachableWorkspaceHull(model, q0, T, frame, 8, 1)


def test_a_ball_joint_reaches_a_sphere_whose_hull_holds_every_sample():
    model, frame = arm(velkor.JointModelSphericalZYX(), reach=0.5, velocity=10.0)
    model.lowerPositionLimit = np.array([-math.pi, -math.pi / 2, -math.pi])
    model.upperPositionLimit = np.array([math.pi, math.pi / 2, math.pi])
    vertex, faces = velkor.reachableWorkspaceHull(model, np.zeros(3), 1.0, frame, 16, 2)
    assert vertex.shape[0] == 3 and faces.shape[0] == 3 and faces.dtype == np.int32
    assert np.allclose(np.linalg.norm(vertex, axis=0), 0.5, atol=1e-9)
    volume = hull_volume(vertex, faces)
    sphere = 4.0 / 3.0 * math.pi * 0.5**3
    assert 0.9 * sphere < volume <= sphere
    # Every sample is inside or on the hull: on the inner side of every face's plane.
    a, b, c = (vertex[:, faces[k]] for k in range(3))
    normals = np.cross(b - a, c - a, axis=0)
    side = np.einsum("if,ifn->fn", normals, vertex[:, None, :] - a[:, :, None])
    assert np.all(side <= 1e-9)


def test_sampling_order_of_two_coordinates():
    model = velkor.Model()
    j = model.addJoint(0, velkor.JointModelTranslation(), SE3.Identity(), "joint")
    model.velocityLimit = np.ones(model.nv)
    model.lowerPositionLimit = -np.ones(3)
    model.upperPositionLimit = np.array([2.0, 3.0, 0.0])
    frame = model.addFrame(velkor.Frame("origin", j, 0, SE3.Identity(), velkor.FrameType.OP_FRAME), False)
    q0 = np.zeros(3)
    vertex = velkor.reachableWorkspace(model, q0, 1.0, frame, 2, 1)
    v_min, v_max = np.array([-1.0, -1.0, -1.0]), np.array([1.0, 1.0, 0.0])
    n = 3 * 4 * 2
    assert vertex.shape == (3, n)
    # Set {0}: corners of (1, 2) with v_max first, the last fixed coordinate fastest; grid 0 and 1/2.
    expected_first = [[v_min[0], v_max[1], v_max[2]], [0.0, v_max[1], v_max[2]],
                      [v_min[0], v_max[1], v_min[2]], [0.0, v_max[1], v_min[2]]]
    assert np.allclose(vertex[:, :4].T, expected_first)
    corners = velkor.reachableWorkspace(model, q0, 1.0, frame, 3, 0)  # facet_dims 0: the 8 corners
    assert corners.shape == (3, 8) and np.allclose(corners[:, 0], v_max) and np.allclose(corners[:, -1], v_min)
    vertex, faces = velkor.reachableWorkspaceHull(model, q0, 1.0, frame, 3, 0)
    assert hull_volume(vertex, faces) == pytest.approx(np.prod(v_max - v_min))
    assert velkor.reachableWorkspace(model, q0, 1.0, frame, 0, 2).shape == (3, 0)


def test_collisions_drop_samples():
    model, frame = arm(velkor.JointModelRZ(), reach=1.0, velocity=1.0)
    model.lowerPositionLimit = np.array([-math.pi])
    model.upperPositionLimit = np.array([math.pi])
    gm = velkor.GeometryModel()
    gm.addGeometryObject(velkor.GeometryObject("tip", 1, SE3(np.eye(3), np.array([1.0, 0.0, 0.0])),
                                               dornquib.Sphere(0.1)))
    gm.addGeometryObject(velkor.GeometryObject("wall", 0, SE3(np.eye(3), np.array([0.0, 1.0, 0.0])),
                                               dornquib.Sphere(0.3)))
    free = velkor.reachableWorkspace(model, np.zeros(1), math.pi, frame, 40, 1)
    assert np.array_equal(velkor.reachableWorkspaceWithCollisions(model, gm, np.zeros(1), math.pi, frame, 40, 1),
                          free)  # no collision pair
    gm.addCollisionPair(velkor.CollisionPair(0, 1))
    kept = velkor.reachableWorkspaceWithCollisions(model, gm, np.zeros(1), math.pi, frame, 40, 1)
    assert 0 < kept.shape[1] < free.shape[1]
    assert np.all(np.linalg.norm(kept - np.array([[0.0], [1.0], [0.0]]), axis=0) > 0.4 - 1e-9)
    gm.geometryObjects[1].disableCollision = True
    assert velkor.reachableWorkspaceWithCollisions(model, gm, np.zeros(1), math.pi, frame, 40, 1).shape == free.shape


def test_refusals():
    model, frame = arm(velkor.JointModelRZ())
    cases = [
        (dict(q0=np.zeros(2)), ValueError, "wrong argument size: expected 1, got 2\nhint: The configuration vector "
                                           "is not of the right size"),
        (dict(frame_id=len(model.frames)), IndexError, "is not a frame of the model"),
        (dict(frame_id=-1), IndexError, "is not a frame of the model"),
        (dict(facet_dims=2), RuntimeError, "facet_dims must lie between 0 and"),
        (dict(facet_dims=-1), RuntimeError, "facet_dims must lie between 0 and"),
        (dict(n_samples=-3), ValueError, "n_samples must not be negative"),
        (dict(n_samples=100000000), ValueError, "samples, more than the"),
    ]
    for change, error, message in cases:
        args = dict(model=model, q0=np.zeros(1), time_horizon=1.0, frame_id=frame, n_samples=3, facet_dims=1)
        args.update(change)
        with pytest.raises(error, match=message.replace("(", r"\(")):
            velkor.reachableWorkspace(**args)
    with pytest.raises(ValueError, match="at least four points"):
        velkor.reachableWorkspaceHull(model, np.zeros(1), 1.0, frame, 3, 1)
    assert "Computes the reachable workspace on a fixed time horizon.\n" in velkor.reachableWorkspace.__doc__


def test_unbounded_velocity_boxes():
    # A ball joint's quaternion limits bound nothing: its finite velocity limits make the box.
    model, frame = arm(velkor.JointModelSpherical(), reach=0.5, velocity=2.0)
    vertex = velkor.reachableWorkspace(model, velkor.neutral(model), 0.5, frame, 3, 1)
    assert vertex.shape == (3, 3 * 4 * 3) and np.allclose(np.linalg.norm(vertex, axis=0), 0.5)
    model.velocityLimit = np.full(model.nv, np.inf)
    with pytest.raises(ValueError, match="velocity box of coordinate 0 is unbounded"):
        velkor.reachableWorkspace(model, velkor.neutral(model), 0.5, frame, 3, 1)
