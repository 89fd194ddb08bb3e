#pragma once
// Ellipsoid centred on its frame's origin.

#include <boost/math/constants/constants.hpp>

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {

/// The ellipsoid (x/a)^2 + (y/b)^2 + (z/c)^2 <= 1 with semi-axes `radii` = (a, b, c) along x, y and z.
class Ellipsoid : public ShapeBase {
 public:
  Ellipsoid() : radii(Vec3s::Zero()) {}
  Ellipsoid(Scalar a, Scalar b, Scalar c) : radii(a, b, c) { checkValues(); }
  explicit Ellipsoid(const Vec3s& r) : radii(r) { checkValues(); }
  Ellipsoid(const Ellipsoid& other) = default;
  Ellipsoid& operator=(const Ellipsoid& other) = default;

  /// Throws std::invalid_argument, naming the member, unless every value of the ellipsoid is finite.
  void checkValues() const { details::requireFinite("Ellipsoid", "radii", radii); }

  Ellipsoid* clone() const override { return new Ellipsoid(*this); }
  NODE_TYPE getNodeType() const override { return GEOM_ELLIPSOID; }
  void computeLocalAABB() override { setInflatedLocalAABB(AABB(Vec3s(-radii), radii)); }
  Scalar computeVolume() const override { return 4 * boost::math::constants::pi<Scalar>() * radii.prod() / 3; }
  Matrix3s computeMomentofInertia() const override {
    const Vec3s s = radii.cwiseAbs2();
    return (computeVolume() / 5 * Vec3s(s[1] + s[2], s[0] + s[2], s[0] + s[1])).asDiagonal();
  }

  Vec3s radii;  ///< semi-axes along x, y and z

 private:
  bool isEqual(const CollisionGeometry& other) const override {
    const Ellipsoid* o = dynamic_cast<const Ellipsoid*>(&other);
    return o && sameShapeBase(*o) && radii == o->radii;
  }
};

}  // namespace ostrel
