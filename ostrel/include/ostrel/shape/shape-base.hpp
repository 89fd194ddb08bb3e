#pragma once
// Base class of the primitive shapes and convex polytopes.

#include <cmath>

#include "ostrel/collision-geometry.hpp"

namespace ostrel {

namespace details {
/// Throws std::invalid_argument "<shape>: <name> is not finite (<value>).".
[[noreturn]] void throwNotFinite(const char* shape, const char* name, Scalar value);
[[noreturn]] void throwNotFinite(const char* shape, const char* name, const Vec3s& value);
/// The same unless every coordinate of `value` is finite: no query answers for a shape of a size, normal or
/// corner that is not a number.
inline void requireFinite(const char* shape, const char* name, Scalar value) {
  if (!std::isfinite(value)) throwNotFinite(shape, name, value);
}
inline void requireFinite(const char* shape, const char* name, const Vec3s& value) {
  if (!value.allFinite()) throwNotFinite(shape, name, value);
}
}  // namespace details

/// A geometric primitive. Every shape may be inflated by a swept sphere: the shape then stands for the set
/// of points within `swept_sphere_radius` of it (its bounding box includes the inflation; its mass
/// properties do not).
class ShapeBase : public CollisionGeometry {
 public:
  ShapeBase() : swept_sphere_radius(0) {}
  ShapeBase(const ShapeBase& other) = default;
  ShapeBase& operator=(const ShapeBase& other) = default;

  OBJECT_TYPE getObjectType() const override { return OT_GEOM; }

  /// Throws std::invalid_argument for a radius that is not finite, and keeps the one it has.
  void setSweptSphereRadius(Scalar radius) {
    details::requireFinite("ShapeBase", "swept_sphere_radius", radius);
    swept_sphere_radius = radius;
  }
  Scalar getSweptSphereRadius() const { return swept_sphere_radius; }

  Scalar swept_sphere_radius;  ///< inflation radius, 0 for the bare shape

 protected:
  /// `box` grown by the swept-sphere radius, installed as the local bounding box.
  void setInflatedLocalAABB(AABB box) {
    if (swept_sphere_radius > 0) box.expand(swept_sphere_radius);
    setLocalAABB(box);
  }
  /// Same dynamic type (checked by the caller) and same swept-sphere radius.
  bool sameShapeBase(const ShapeBase& other) const { return swept_sphere_radius == other.swept_sphere_radius; }
};

}  // namespace ostrel
