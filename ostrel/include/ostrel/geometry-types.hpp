#pragma once
// Kinds of collision geometries, of bounding volumes and of BVH content, shared by every geometry class.

namespace ostrel {

/// Family of a collision geometry.
enum OBJECT_TYPE { OT_UNKNOWN = 0, OT_BVH = 1, OT_GEOM = 2, OT_OCTREE = 3, OT_HFIELD = 4 };

/// Bounding-volume kind of a BVH model, or primitive kind of a shape, octree or height field. The values
/// are stored in archives: never renumber them (the ellipsoid came late and took 19).
enum NODE_TYPE {
  BV_UNKNOWN = 0,
  BV_AABB = 1,
  BV_OBB = 2,
  BV_RSS = 3,
  BV_kIOS = 4,
  BV_OBBRSS = 5,
  BV_KDOP16 = 6,
  BV_KDOP18 = 7,
  BV_KDOP24 = 8,
  GEOM_BOX = 9,
  GEOM_SPHERE = 10,
  GEOM_CAPSULE = 11,
  GEOM_CONE = 12,
  GEOM_CYLINDER = 13,
  GEOM_CONVEX = 14,
  GEOM_PLANE = 15,
  GEOM_HALFSPACE = 16,
  GEOM_TRIANGLE = 17,
  GEOM_OCTREE = 18,
  GEOM_ELLIPSOID = 19,
  HF_AABB = 20,
  HF_OBBRSS = 21,
  NODE_COUNT = 22
};

/// Kind of content of a BVH model.
enum BVHModelType { BVH_MODEL_UNKNOWN = 0, BVH_MODEL_TRIANGLES = 1, BVH_MODEL_POINTCLOUD = 2 };

/// Stage of building or replacing a BVH model.
enum BVHBuildState {
  BVH_BUILD_STATE_EMPTY = 0,
  BVH_BUILD_STATE_BEGUN = 1,
  BVH_BUILD_STATE_PROCESSED = 2,
  BVH_BUILD_STATE_UPDATE_BEGUN = 3,
  BVH_BUILD_STATE_UPDATED = 4,
  BVH_BUILD_STATE_REPLACE_BEGUN = 5
};

}  // namespace ostrel
