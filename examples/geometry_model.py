"""The sample humanoid dressed with its sample geometries: collision pairs, placements in the world, and a
reduced model that carries the same geometries."""
import numpy as np

import velkor

model = velkor.buildSampleModelHumanoid()
geom_model = velkor.buildSampleGeometryModelHumanoid(model)
print(f"{geom_model.ngeoms} geometry objects on {model.njoints} joints")

# Pairs between geometries on different joints, then switch off the pairs of the head.
geom_model.addAllCollisionPairs()
geom_data = geom_model.createData()
head = geom_model.getGeometryId("head_object")
geom_data.setGeometryCollisionStatus(geom_model, head, False)
active = sum(geom_data.activeCollisionPairs)
print(f"{len(geom_model.collisionPairs)} collision pairs, {active} active once the head's are off")

# World placements at a configuration: the joints first, then every geometry.
data = model.createData()
q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
velkor.updateGeometryPlacements(model, data, geom_model, geom_data, q)
for name in ("rarm_effector_object", "head_object", "lleg_effector_object"):
    g = geom_model.getGeometryId(name)
    go = geom_model.geometryObjects[g]
    print(f"{name:22s} on joint {model.names[go.parentJoint]:20s} at", np.round(geom_data.oMg[g].translation, 3))

# Lock both legs: the reduced model carries the same geometries, placed where they were.
legs = [j for j in range(1, model.njoints) if model.names[j].startswith(("rleg_", "lleg_"))]
reduced, reduced_geom = velkor.buildReducedModel(model, geom_model, legs, q)
reduced_q = np.concatenate([q[model.idx_qs[j]:model.idx_qs[j] + model.nqs[j]]
                            for j in range(1, model.njoints) if j not in legs])
reduced_data = velkor.GeometryData(reduced_geom)
velkor.updateGeometryPlacements(reduced, reduced.createData(), reduced_geom, reduced_data, reduced_q)
gap = max(np.linalg.norm(a.translation - b.translation) for a, b in zip(geom_data.oMg, reduced_data.oMg))
print(f"reduced model: {reduced.njoints} joints, geometries moved by at most {gap:.1e}")
