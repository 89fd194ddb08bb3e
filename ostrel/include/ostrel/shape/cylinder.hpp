#pragma once
// Cylinder along the z axis.

#include <boost/math/constants/constants.hpp>

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {

/// A solid cylinder of radius `radius` about the z axis, from z = -halfLength to z = halfLength. The
/// constructor takes the radius and the FULL length, and stores half of the length. The default cylinder
/// has radius and length 0.
class Cylinder : public ShapeBase {
 public:
  Cylinder() : radius(0), halfLength(0) {}
  Cylinder(Scalar radius_, Scalar lz) : radius(radius_), halfLength(lz * 0.5) { checkValues(); }
  Cylinder(const Cylinder& other) = default;
  Cylinder& operator=(const Cylinder& other) = default;

  /// Throws std::invalid_argument, naming the member, unless every value of the cylinder is finite.
  void checkValues() const {
    details::requireFinite("Cylinder", "radius", radius);
    details::requireFinite("Cylinder", "halfLength", halfLength);
  }

  Cylinder* clone() const override { return new Cylinder(*this); }
  NODE_TYPE getNodeType() const override { return GEOM_CYLINDER; }
  void computeLocalAABB() override {
    const Vec3s half(radius, radius, halfLength);
    setInflatedLocalAABB(AABB(Vec3s(-half), half));
  }
  Scalar computeVolume() const override {
    return boost::math::constants::pi<Scalar>() * radius * radius * 2 * halfLength;
  }
  Matrix3s computeMomentofInertia() const override {
    const Scalar V = computeVolume(), r2 = radius * radius;
    const Scalar ix = V * (3 * r2 + 4 * halfLength * halfLength) / 12;
    return Vec3s(ix, ix, V * r2 / 2).asDiagonal();
  }

  Scalar radius;
  Scalar halfLength;  ///< half of the length along z

 private:
  bool isEqual(const CollisionGeometry& other) const override {
    const Cylinder* o = dynamic_cast<const Cylinder*>(&other);
    return o && sameShapeBase(*o) && radius == o->radius && halfLength == o->halfLength;
  }
};

}  // namespace ostrel
