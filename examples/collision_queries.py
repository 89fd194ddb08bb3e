"""Collision and distance queries: do two shapes collide, where and how deep; how far apart are they."""
import numpy as np

import dornquib as coll


def placed(x, y=0.0, z=0.0):
    return coll.Transform3s(np.eye(3), np.array([x, y, z]))


box = coll.Box(1.0, 1.0, 1.0)  # full side lengths
capsule = coll.Capsule(0.25, 1.0)  # radius and full length along z

# A box at the origin and a capsule whose side dips 0.05 into the box's +x face.
request = coll.CollisionRequest(coll.CONTACT, 4)
result = coll.CollisionResult()
count = coll.collide(box, placed(0.0), capsule, placed(0.7), request, result)
print("box and capsule collide:", result.isCollision(), "with", count, "contact(s)")
contact = result.getContact(0)
print("  normal (box towards capsule):", contact.normal)
print("  position:", contact.pos, " penetration depth: %.4f" % contact.penetration_depth)
print("  the contact names the box:", contact.o1 is box)

# The same pair moved apart: no contact, and the distance with its nearest points.
distance_result = coll.DistanceResult()
d = coll.distance(box, placed(0.0), capsule, placed(1.5), coll.DistanceRequest(), distance_result)
print("moved apart: distance %.4f between" % d, distance_result.getNearestPoint1(), "and",
      distance_result.getNearestPoint2())

# A functor bound to the pair, called along a path: the signed distance passes through zero at contact.
compute = coll.ComputeDistance(box, capsule)
for x in (0.9, 0.75, 0.7):
    print("capsule at x = %.2f: signed distance %+.4f" % (x, compute(placed(0.0), placed(x), coll.DistanceRequest(),
                                                                   coll.DistanceResult())))

# Requests and results save to strings and files like the shapes.
copy = coll.CollisionResult()
copy.loadFromString(result.saveToString())
print("result read back with", copy.numContacts(), "contact(s), depth %.4f" % copy.getContact(0).penetration_depth)
