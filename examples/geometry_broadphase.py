"""The sample humanoid among 300 small obstacles: collision checks through broad-phase managers kept in step
with the geometry model, against the whole-model pass over every pair."""
import time

import numpy as np

import velkor
import dornquib

model = velkor.buildSampleModelHumanoid()
geom_model = velkor.buildSampleGeometryModelHumanoid(model)
geom_model.addAllCollisionPairs()
robot = geom_model.ngeoms

# Obstacles on the universe joint, each paired with every robot geometry.
rng = np.random.default_rng(1)
for i in range(300):
    placement = velkor.SE3(np.eye(3), rng.uniform(-1.5, 1.5, 3))
    geom_model.addGeometryObject(velkor.GeometryObject("obstacle_%d" % i, 0, placement, dornquib.Sphere(0.05)))
for g in range(robot):
    for o in range(robot, geom_model.ngeoms):
        geom_model.addCollisionPair(velkor.CollisionPair(g, o))
print(f"{geom_model.ngeoms} geometries, {len(geom_model.collisionPairs)} collision pairs")

data = model.createData()
geom_data = geom_model.createData()
reference = geom_model.createData()
manager = velkor.BroadPhaseManager_DynamicAABBTreeCollisionManager(model, geom_model, geom_data)
callback = velkor.CollisionCallBackDefault(geom_model, geom_data, False)

np.random.seed(2)
for trial in range(5):
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    start = time.perf_counter()
    expected = velkor.computeCollisions(model, data, geom_model, reference, q, False)
    all_pairs = time.perf_counter() - start
    start = time.perf_counter()
    found = velkor.computeCollisions(model, data, manager, callback, q)
    broad = time.perf_counter() - start
    assert found == expected
    print(f"q #{trial}: collision {found}, {callback.count} pairs tested by the manager "
          f"({broad * 1e3:.2f} ms) against every pair ({all_pairs * 1e3:.2f} ms)")

# The tree manager keeps one manager per joint and tests the geometries of different joints only.
tree = velkor.TreeBroadPhaseManager_SaPCollisionManager(model, geom_model, geom_data)
print("tree manager:", len(tree.getBroadPhaseManagers()), "per-joint managers, collision",
      velkor.computeCollisions(model, data, tree, q))

# Replacing a geometry makes the manager stale until its update.
geom_model.geometryObjects[0].geometry = dornquib.Sphere(0.2)
print("after replacing a geometry, check():", manager.check())
manager.update(True)
print("after update(True), check():", manager.check())
