"""Collision check of the sample humanoid in a configuration: which pairs of its bodies touch, how far apart
the others are, the same pass run by a broad-phase manager with the geometry callback, and the reachable
workspace of a manipulator's effector."""
import numpy as np

import velkor
import dornquib

model = velkor.buildSampleModelHumanoid()
data = model.createData()
geom_model = velkor.buildSampleGeometryModelHumanoid(model)
geom_model.addAllCollisionPairs()
geom_data = geom_model.createData()
# Bodies that touch in the neutral posture (neighbours along a limb) touch by construction: leave their
# pairs out.
velkor.computeCollisions(model, data, geom_model, geom_data, velkor.neutral(model))
for k in range(len(geom_model.collisionPairs)):
    if geom_data.collisionResults[k].isCollision():
        geom_data.deactivateCollisionPair(k)
print(f"{geom_model.ngeoms} geometries, {sum(geom_data.activeCollisionPairs)} of "
      f"{len(geom_model.collisionPairs)} pairs checked")

np.random.seed(1)
for trial in range(3):
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    colliding = velkor.computeCollisions(model, data, geom_model, geom_data, q)
    nearest = velkor.computeDistances(model, data, geom_model, geom_data, q)
    touching = [k for k in range(len(geom_model.collisionPairs))
                if geom_data.activeCollisionPairs[k] and geom_data.collisionResults[k].isCollision()]
    pair = geom_model.collisionPairs[nearest]
    names = (geom_model.geometryObjects[pair.first].name, geom_model.geometryObjects[pair.second].name)
    print(f"q #{trial}: in collision: {colliding} ({len(touching)} pairs), first pair "
          f"{geom_data.collisionPairIndex if colliding else '-'}; nearest pair {names[0]} / {names[1]} at "
          f"{geom_data.distanceResults[nearest].min_distance:+.3f} m")

    # The same check through a broad-phase manager: only pairs whose boxes overlap reach the narrow phase.
    objects = [velkor.CollisionObject(go.geometry, geom_data.oMg[i], i)
               for i, go in enumerate(geom_model.geometryObjects)]
    manager = dornquib.DynamicAABBTreeCollisionManager()
    manager.registerObjects(objects)
    manager.setup()
    callback = velkor.CollisionCallBackDefault(geom_model, geom_data)
    callback.init()
    manager.collide(callback)
    callback.done()
    print(f"      broad phase: in collision: {callback.collision}, {callback.count} pairs tested")

# Where the sample manipulator's effector gets to within 0.2 s (velocity box sampled on its edges).
arm = velkor.buildSampleModelManipulator()
effector = arm.getFrameId("effector_body")
vertex, faces = velkor.reachableWorkspaceHull(arm, velkor.neutral(arm), 0.2, effector, 3, 1)
print(f"manipulator effector within 0.2 s: {vertex.shape[1]} sampled positions, "
      f"hull of {faces.shape[1]} triangles")
