#pragma once
// Half-space.

#include "ostrel/shape/plane.hpp"

namespace ostrel {

/// The half-space n·x <= d: the side of the plane n·x = d that the normal points away from. The
/// constructors scale n to unit length (d with it) and refuse values that are not finite; assignments to `n`
/// and `d` are taken as they are, but for values that are not finite. The
/// local bounding box is unbounded (the largest finite double) except on the bounded side of an axis
/// normal. Volume and inertia are 0 (the solid is not bounded).
class Halfspace : public ShapeBase {
 public:
  /// The half-space z <= 0.
  Halfspace() : n(0, 0, 1), d(0) {}
  Halfspace(const Vec3s& n_, Scalar d_) : n(n_), d(d_) { normalize(); }
  Halfspace(Scalar a, Scalar b, Scalar c, Scalar d_) : n(a, b, c), d(d_) { normalize(); }
  Halfspace(const Halfspace& other) = default;
  Halfspace& operator=(const Halfspace& other) = default;

  /// n and d as the constructors make them (details::normalizePlane).
  void normalize() { details::normalizePlane("Halfspace", n, d); }
  /// Throws std::invalid_argument, naming the member, unless n and d are finite.
  void checkValues() const {
    details::requireFinite("Halfspace", "n", n);
    details::requireFinite("Halfspace", "d", d);
  }

  Halfspace* clone() const override { return new Halfspace(*this); }
  NODE_TYPE getNodeType() const override { return GEOM_HALFSPACE; }
  void computeLocalAABB() override {
    AABB box = details::unboundedBox();
    const int k = details::axisOfNormal(n);
    if (k >= 0) {
      if (n[k] > 0)
        box.max_[k] = d;
      else
        box.min_[k] = -d;
    }
    setInflatedLocalAABB(box);
  }
  /// Signed distance of p from the boundary plane (negative inside).
  Scalar signedDistance(const Vec3s& p) const { return n.dot(p) - d; }

  Vec3s n;   ///< outward normal
  Scalar d;  ///< offset: the half-space holds the points x with n·x <= d

 private:
  bool isEqual(const CollisionGeometry& other) const override {
    const Halfspace* o = dynamic_cast<const Halfspace*>(&other);
    return o && sameShapeBase(*o) && n == o->n && d == o->d;
  }
};

}  // namespace ostrel
