#pragma once
// Infinite plane.

#include <cmath>
#include <limits>

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {

namespace details {
/// What the constructors of planes and half-spaces make of n and d, and what their archives load through: a
/// normal of unit length to rounding is kept as given (so that doing it twice changes nothing and an archive
/// reads back as it was saved); another is scaled to unit length, d with it (divided by its largest
/// coordinate first, so that no square overflows or underflows); a zero normal is kept as given.
/// Throws std::invalid_argument, naming `shape`, for a normal or an offset that is not finite.
inline void normalizePlane(const char* shape, Vec3s& n, Scalar& d) {
  requireFinite(shape, "n", n);
  requireFinite(shape, "d", d);
  const Scalar largest = n.cwiseAbs().maxCoeff();
  if (largest == 0 || std::abs(n.norm() - 1) <= 4 * std::numeric_limits<Scalar>::epsilon()) return;
  Vec3s unit = n / largest;
  Scalar offset = d / largest;
  const Scalar norm = unit.norm();
  unit /= norm;
  offset /= norm;
  requireFinite(shape, "d over the length of n", offset);
  n = unit;
  d = offset;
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

/// The plane n·x = d. The constructors scale n to unit length (d with it) and refuse values that are not
/// finite; assignments to `n` and `d` are taken as they are, but for values that are not finite. The local
/// bounding box is unbounded (the largest finite double) except along the normal when the normal lies along an
/// axis. Volume and inertia are 0.
class Plane : public ShapeBase {
 public:
  /// The plane z = 0.
  Plane() : n(0, 0, 1), d(0) {}
  Plane(const Vec3s& n_, Scalar d_) : n(n_), d(d_) { normalize(); }
  Plane(Scalar a, Scalar b, Scalar c, Scalar d_) : n(a, b, c), d(d_) { normalize(); }
  Plane(const Plane& other) = default;
  Plane& operator=(const Plane& other) = default;

  /// n and d as the constructors make them (details::normalizePlane).
  void normalize() { details::normalizePlane("Plane", n, d); }
  /// Throws std::invalid_argument, naming the member, unless n and d are finite.
  void checkValues() const {
    details::requireFinite("Plane", "n", n);
    details::requireFinite("Plane", "d", d);
  }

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
