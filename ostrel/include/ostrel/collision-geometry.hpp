#pragma once
// The base class of every collision geometry.

#include "ostrel/bv/aabb.hpp"
#include "ostrel/geometry-types.hpp"
#include "ostrel/math/types.hpp"

namespace ostrel {

/// Base of every collision geometry (shapes, convex polytopes, BVH models, height fields, octrees).
///
/// Holds the local bounding box of the geometry (in its own frame), its collision cost and occupancy.
/// Mass properties are those of a body of unit density filling the geometry, in the geometry's frame:
/// `computeMomentofInertia` is the inertia tensor about the frame's origin, and
/// `computeMomentofInertiaRelatedToCOM` about the centre of mass. Unbounded or flat geometries report
/// volume 0, zero inertia and (unless they say otherwise) the origin as centre of mass.
///
/// The order of the virtual members is part of the class's contract (derived classes and the Python
/// bindings rely on it): destructor, clone, getObjectType, getNodeType, computeLocalAABB, computeCOM,
/// computeMomentofInertia, computeVolume, computeMomentofInertiaRelatedToCOM, isEqual, isNotEqual.
class CollisionGeometry {
 public:
  CollisionGeometry()
      : aabb_center(Vec3s::Zero()),
        aabb_radius(0),
        cost_density(1),
        threshold_occupied(1),
        threshold_free(0),
        user_data(nullptr) {}
  CollisionGeometry(const CollisionGeometry& other) = default;
  CollisionGeometry& operator=(const CollisionGeometry& other) = default;

  virtual ~CollisionGeometry() = default;
  /// A newly allocated copy of the most-derived geometry; the caller owns it.
  virtual CollisionGeometry* clone() const = 0;
  virtual OBJECT_TYPE getObjectType() const { return OT_UNKNOWN; }
  virtual NODE_TYPE getNodeType() const { return BV_UNKNOWN; }
  /// Recomputes `aabb_local`, `aabb_center` and `aabb_radius` from the geometry.
  virtual void computeLocalAABB() = 0;
  virtual Vec3s computeCOM() const { return Vec3s::Zero(); }
  /// Inertia tensor about the origin of the geometry's frame, unit density.
  virtual Matrix3s computeMomentofInertia() const { return Matrix3s::Zero(); }
  virtual Scalar computeVolume() const { return 0; }
  /// Inertia tensor about the centre of mass, unit density (parallel-axis shift of the inertia about the origin).
  virtual Matrix3s computeMomentofInertiaRelatedToCOM() const {
    const Vec3s c = computeCOM();
    const Scalar V = computeVolume();
    return computeMomentofInertia() - V * (c.squaredNorm() * Matrix3s::Identity() - c * c.transpose());
  }

  /// Same dynamic type and same values.
  bool operator==(const CollisionGeometry& other) const { return isEqual(other); }
  bool operator!=(const CollisionGeometry& other) const { return isNotEqual(other); }

  bool isOccupied() const { return cost_density >= threshold_occupied; }
  bool isFree() const { return cost_density <= threshold_free; }
  bool isUncertain() const { return !isOccupied() && !isFree(); }

  Vec3s aabb_center;       ///< centre of the local bounding box
  Scalar aabb_radius;      ///< radius of the sphere about aabb_center holding the local bounding box
  AABB aabb_local;         ///< bounding box in the geometry's frame
  Scalar cost_density;     ///< collision cost for unit volume
  Scalar threshold_occupied;  ///< cost_density at or above it: occupied
  Scalar threshold_free;   ///< cost_density at or below it: free
  void* user_data;         ///< caller's tag; never read by the library, never archived

 protected:
  /// Sets the bounding-box fields from a computed local box.
  void setLocalAABB(const AABB& box) {
    aabb_local = box;
    aabb_center = box.center();
    aabb_radius = (box.min_ - aabb_center).norm();
  }

 private:
  virtual bool isEqual(const CollisionGeometry& other) const = 0;
  // Final, so that == and != never disagree.
  virtual bool isNotEqual(const CollisionGeometry& other) const final { return !isEqual(other); }
};

}  // namespace ostrel
