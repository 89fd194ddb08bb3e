#pragma once
// Infinite plane.

#include <limits>

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {

namespace details {
/// Unit normal and offset scaled with it; a zero normal is kept as given.
inline void normalizePlane(Vec3s& n, Scalar& d) {
  const Scalar norm = n.norm();
  if (norm > 0) {
    n /= norm;
    d /= norm;
  }
}
/// Index of the axis that a unit normal lies along, or -1.
inline int axisOfNormal(const Vec3s& n) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(n[k]) == 1 && n[(k + 1) % 3] == 0 && n[(k + 2) % 3] == 0) return k;
  return -1;
}
inline AABB unboundedBox() {
  const Scalar big = std::numeric_limits<Scalar>::max();
  return AABB(Vec3s::Constant(-big), Vec3s::Constant(big));
}
}  // namespace details

/// The plane n·x = d. The constructors scale n to unit length (d with it); assignments to `n` and `d` are
/// taken as they are. The local bounding box is unbounded (the largest finite double) except along the
/// normal when the normal lies along an axis. Volume and inertia are 0.
class Plane : public ShapeBase {
 public:
  /// The plane z = 0.
  Plane() : n(0, 0, 1), d(0) {}
  Plane(const Vec3s& n_, Scalar d_) : n(n_), d(d_) { details::normalizePlane(n, d); }
  Plane(Scalar a, Scalar b, Scalar c, Scalar d_) : n(a, b, c), d(d_) { details::normalizePlane(n, d); }
  Plane(const Plane& other) = default;
  Plane& operator=(const Plane& other) = default;

  Plane* clone() const override { return new Plane(*this); }
  NODE_TYPE getNodeType() const override { return GEOM_PLANE; }
  void computeLocalAABB() override {
    AABB box = details::unboundedBox();
    const int k = details::axisOfNormal(n);
    if (k >= 0) box.min_[k] = box.max_[k] = n[k] * d;
    setInflatedLocalAABB(box);
  }
  /// Signed distance of p from the plane (positive on the side n points to).
  Scalar signedDistance(const Vec3s& p) const { return n.dot(p) - d; }

  Vec3s n;   ///< normal
  Scalar d;  ///< offset: the plane holds the points x with n·x = d

 private:
  bool isEqual(const CollisionGeometry& other) const override {
    const Plane* o = dynamic_cast<const Plane*>(&other);
    return o && sameShapeBase(*o) && n == o->n && d == o->d;
  }
};

}  // namespace ostrel
