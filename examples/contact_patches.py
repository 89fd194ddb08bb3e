"""Contact patches: the whole surface where a box rests on a larger box, and a cylinder on a box."""
import math

import numpy as np

import dornquib as col


def patch_of(g1, g2, tf2, samples=12):
    tf1 = col.Transform3s()
    collision = col.CollisionResult()
    col.collide(g1, tf1, g2, tf2, col.CollisionRequest(), collision)
    request = col.ContactPatchRequest(1, samples)
    result = col.ContactPatchResult(request)
    col.computeContactPatch(g1, tf1, g2, tf2, collision, request, result)
    return result.getContactPatch(0)


def show(name, patch):
    print(f"{name}: {patch.size()} points, depth {patch.penetration_depth:.3f}, normal {patch.getNormal().round(6)}")
    for i in range(patch.size()):
        print("   ", patch.getPoint(i).round(4))


turn = math.pi / 4
yaw = np.array([[math.cos(turn), -math.sin(turn), 0], [math.sin(turn), math.cos(turn), 0], [0, 0, 1]])
show("box turned on a box", patch_of(col.Box(1, 1, 1), col.Box(1, 1, 1), col.Transform3s(yaw, np.array([0, 0, 0.98]))))
show("the same, 4 points", patch_of(col.Box(1, 1, 1), col.Box(1, 1, 1),
                                    col.Transform3s(yaw, np.array([0, 0, 0.98])), samples=4))
show("cylinder on a box", patch_of(col.Box(2, 2, 2), col.Cylinder(0.5, 1), col.Transform3s(np.eye(3), np.array([0, 0, 1.49])),
                                   samples=6))
