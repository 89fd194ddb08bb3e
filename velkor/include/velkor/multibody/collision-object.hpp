#pragma once
// A collision-library collision object that remembers the geometry object it was made from.

#include <cstdint>
#include <limits>
#include <memory>

#include "ostrel/collision-object.hpp"
#include "velkor/spatial/se3.hpp"

namespace velkor {

/// The collision library's object (base part first) plus `geometryObjectIndex`, the index in its geometry
/// model of the geometry object it stands for (the largest index when it stands for none).
struct CollisionObject : ostrel::CollisionObject {
  typedef ostrel::CollisionObject Base;
  std::uint64_t geometryObjectIndex;

  explicit CollisionObject(const std::shared_ptr<ostrel::CollisionGeometry>& collision_geometry,
                           const std::uint64_t geometryObjectIndex = std::numeric_limits<std::uint64_t>::max(),
                           bool compute_local_aabb = true)
      : Base(collision_geometry, compute_local_aabb), geometryObjectIndex(geometryObjectIndex) {}

  CollisionObject(const std::shared_ptr<ostrel::CollisionGeometry>& collision_geometry, const SE3& placement,
                  const std::uint64_t geometryObjectIndex = std::numeric_limits<std::uint64_t>::max(),
                  bool compute_local_aabb = true)
      : Base(collision_geometry, ostrel::Transform3s(placement.rotation(), placement.translation()),
             compute_local_aabb),
        geometryObjectIndex(geometryObjectIndex) {}

  /// The same geometry (shared, or equal by the collision library), placement and index.
  bool operator==(const CollisionObject& other) const {
    const auto& g1 = collisionGeometry();
    const auto& g2 = other.collisionGeometry();
    const bool same_geometry = g1 == g2 || (g1 && g2 && *g1 == *g2);
    return same_geometry && getTransform() == other.getTransform() &&
           geometryObjectIndex == other.geometryObjectIndex;
  }
  bool operator!=(const CollisionObject& other) const { return !(*this == other); }
};

}  // namespace velkor
