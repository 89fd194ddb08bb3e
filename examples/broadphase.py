"""Broad phase: a few hundred boxes in three managers, the overlapping pairs and the closest pair of centres;
then an occupancy octree built from a point cloud."""
import numpy as np

import dornquib as col

rng = np.random.default_rng(0)
objects = [col.CollisionObject(col.Box(*rng.uniform(0.5, 2.0, 3)), col.Transform3s(np.eye(3), rng.uniform(0, 20, 3)))
           for _ in range(300)]


class Overlaps(col.CollisionCallBackBase):
    """Counts the offered pairs whose boxes overlap (a narrow phase would test the shapes here)."""

    def __init__(self):
        super().__init__()
        self.count = 0

    def collide(self, o1, o2):
        self.count += o1.getAABB().overlap(o2.getAABB())
        return False  # True would stop the pass


class ClosestCentres(col.DistanceCallBackBase):
    """Lowers the bound (dist[0]) to the distance between box centres."""

    def distance(self, o1, o2, dist):
        dist[0] = min(dist[0], np.linalg.norm(o1.getAABB().center() - o2.getAABB().center()))
        self.best = dist[0]
        return False


for manager in (col.DynamicAABBTreeCollisionManager(), col.SaPCollisionManager(),
                col.SpatialHashingCollisionManager(2.0, np.zeros(3), np.full(3, 20.0))):
    manager.registerObjects(objects)
    manager.setup()
    overlaps, closest = Overlaps(), ClosestCentres()
    manager.collide(overlaps)
    manager.distance(closest)
    # Move a few boxes by the same steps each time, tell the manager, and look again.
    start = [obj.getTranslation() for obj in objects[:30]]
    for obj, step in zip(objects[:30], np.linspace(-1, 1, 90).reshape(30, 3)):
        obj.setTranslation(obj.getTranslation() + step)
        obj.computeAABB()
    manager.update(objects[:30])
    after = Overlaps()
    manager.collide(after)
    for obj, t in zip(objects[:30], start):  # back, for the next manager
        obj.setTranslation(t)
        obj.computeAABB()
    print(f"{type(manager).__name__:34s} {overlaps.count} overlapping pairs, closest centres "
          f"{closest.best:.3f}; {after.count} pairs after moving 30 boxes")

# An octree of 5 cm cells from points on a tilted plane.
xy = rng.uniform(-1, 1, (2000, 2))
points = np.column_stack([xy, 0.3 * xy[:, 0]])
tree = col.makeOctree(points, 0.05)
boxes = tree.toBoxes()
print(f"octree: {tree.size()} nodes, {len(boxes)} occupied cells of {boxes[0][3]} m, "
      f"occupied from {tree.getOccupancyThres()}; {len(tree.tobytes())} bytes")
