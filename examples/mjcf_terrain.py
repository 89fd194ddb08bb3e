"""A four-footed body on a terrain written in MJCF: the height field of a PNG, read by buildGeomFromMJCF and
placed as MuJoCo places it, and where each foot touches it."""
import pathlib

import velkor

path = pathlib.Path(__file__).resolve().parents[1] / "models" / "terrain" / "terrain.xml"
model = velkor.buildModelFromMJCF(path)
geom_model = velkor.buildGeomFromMJCF(model, path, velkor.COLLISION)

terrain_id = geom_model.getGeometryId("terrain")
terrain = geom_model.geometryObjects[terrain_id].geometry
# Turned a quarter about the geom's z, as README.md tells: its y runs along the geom's x.
print(f"{type(terrain).__name__}: {terrain.getHeights().size} nodes over {terrain.getYDim()} m x"
      f" {terrain.getXDim()} m, heights {terrain.getHeights().min():.3f} to {terrain.getMaxHeight():.3f} m above"
      f" a base at {terrain.getMinHeight()} m")

feet = ["front_left", "front_right", "hind_left", "hind_right"]
for foot in feet:
    geom_model.addCollisionPair(velkor.CollisionPair(terrain_id, geom_model.getGeometryId(foot)))
data, geom_data = model.createData(), geom_model.createData()
for request in geom_data.collisionRequests:
    request.enable_contact = True  # the depth, point and normal of each contact, not only whether it touches
q = velkor.neutral(model)  # the pose the file gives the trunk
velkor.computeCollisions(model, data, geom_model, geom_data, q, False)
velkor.computeDistances(model, data, geom_model, geom_data, q)
for k, foot in enumerate(feet):
    result = geom_data.collisionResults[k]
    if result.isCollision():
        contact = result.getContact(0)
        print(f"{foot:11s} sinks {contact.penetration_depth * 1000:.1f} mm at {contact.pos.round(3)},"
              f" pushed along {contact.normal.round(3)}")
    else:
        print(f"{foot:11s} is {geom_data.distanceResults[k].min_distance * 1000:.1f} mm above the terrain")
