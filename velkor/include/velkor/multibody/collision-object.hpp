#pragma once
// A collision-library collision object that remembers the geometry object it was made from.

#include <cstdint>
#include <limits>
#include <memory>

#include "ostrel/collision-object.hpp"
#include "velkor/spatial/se3.hpp"

namespace velkor {

/// The collision library's object (base part first) plus `geometryObjectIndex`, the index in its geometry
/// model of the geometry object it stands for (the largest index when it stands for none). Every live
/// instance is listed by address, so that code handed a collision-library object can tell whether it is
/// one of these (the base class has no run-time type information): see `fromBase`.
struct CollisionObject : ostrel::CollisionObject {
  typedef ostrel::CollisionObject Base;
  std::uint64_t geometryObjectIndex;

  explicit CollisionObject(const std::shared_ptr<ostrel::CollisionGeometry>& collision_geometry,
                           const std::uint64_t geometryObjectIndex = std::numeric_limits<std::uint64_t>::max(),
                           bool compute_local_aabb = true)
      : Base(collision_geometry, compute_local_aabb), geometryObjectIndex(geometryObjectIndex) {
    enlist(this);
  }

  CollisionObject(const std::shared_ptr<ostrel::CollisionGeometry>& collision_geometry, const SE3& placement,
                  const std::uint64_t geometryObjectIndex = std::numeric_limits<std::uint64_t>::max(),
                  bool compute_local_aabb = true)
      : Base(collision_geometry, ostrel::Transform3s(placement.rotation(), placement.translation()),
             compute_local_aabb),
        geometryObjectIndex(geometryObjectIndex) {
    enlist(this);
  }

  CollisionObject(const CollisionObject& other) : Base(other), geometryObjectIndex(other.geometryObjectIndex) {
    enlist(this);
  }
  CollisionObject& operator=(const CollisionObject& other) = default;
  ~CollisionObject() { delist(this); }

  /// `object` as a geometry collision object, or null when it is a plain collision-library object.
  static const CollisionObject* fromBase(const ostrel::CollisionObject* object);

  /// The same geometry (shared, or equal by the collision library), placement and index.
  bool operator==(const CollisionObject& other) const {
    const auto& g1 = collisionGeometry();
    const auto& g2 = other.collisionGeometry();
    const bool same_geometry = g1 == g2 || (g1 && g2 && *g1 == *g2);
    return same_geometry && getTransform() == other.getTransform() &&
           geometryObjectIndex == other.geometryObjectIndex;
  }
  bool operator!=(const CollisionObject& other) const { return !(*this == other); }

 private:
  static void enlist(const CollisionObject* object);
  static void delist(const CollisionObject* object);
};

}  // namespace velkor
