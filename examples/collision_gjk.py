"""GJK by hand: the distance of a box and a capsule as the capsule comes closer, then their overlap."""
import numpy as np

import dornquib as col

box, capsule = col.Box(1.0, 2.0, 0.5), col.Capsule(0.2, 1.0)
gjk = col.GJK(128, 1e-10)
gjk.gjk_variant = col.GJKVariant.NesterovAcceleration
rotation = np.array([[1.0, 0, 0], [0, 0, -1], [0, 1, 0]])  # the capsule lies along y

for x in [2.0, 1.0, 0.75, 0.6]:
    md = col.MinkowskiDiff()
    md.set(box, capsule, col.Transform3s(), col.Transform3s(rotation, np.array([x, 0.3, 0.0])), False)
    status = gjk.evaluate(md, np.array([1.0, 0, 0]), [0, 0])
    w0, w1, normal = np.zeros(3), np.zeros(3), np.zeros(3)
    if gjk.hasClosestPoints():
        gjk.getWitnessPointsAndNormal(md, w0, w1, normal)
    print(f"x = {x:4.2f}: {status!s:45} distance {gjk.distance:+.6f} after {gjk.getNumIterations()} iterations,"
          f" normal {np.round(normal, 6)}")
