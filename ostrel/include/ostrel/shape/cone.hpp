#pragma once
// Cone along the z axis, apex up.

#include <boost/math/constants/constants.hpp>

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {

/// A solid cone about the z axis: base disc of radius `radius` at z = -halfLength, apex at
/// z = +halfLength. The constructor takes the radius and the FULL length (base to apex), and stores half
/// of the length. Its centre of mass lies a quarter of the length above the base, at z = -halfLength / 2.
/// The default cone has radius and length 0.
class Cone : public ShapeBase {
 public:
  Cone() : radius(0), halfLength(0) {}
  Cone(Scalar radius_, Scalar lz) : radius(radius_), halfLength(lz * 0.5) { checkValues(); }
  Cone(const Cone& other) = default;
  Cone& operator=(const Cone& other) = default;

  /// Throws std::invalid_argument, naming the member, unless every value of the cone is finite.
  void checkValues() const {
    details::requireFinite("Cone", "radius", radius);
    details::requireFinite("Cone", "halfLength", halfLength);
  }

  Cone* clone() const override { return new Cone(*this); }
  NODE_TYPE getNodeType() const override { return GEOM_CONE; }
  void computeLocalAABB() override {
    const Vec3s half(radius, radius, halfLength);
    setInflatedLocalAABB(AABB(Vec3s(-half), half));
  }
  Vec3s computeCOM() const override { return Vec3s(0, 0, -0.5 * halfLength); }
  Scalar computeVolume() const override {
    return boost::math::constants::pi<Scalar>() * radius * radius * 2 * halfLength / 3;
  }
  /// About the centre of mass: 3/10 V r^2 about z, V (3/20 r^2 + 3/80 L^2) about x and y (L the length);
  /// then shifted to the origin.
  Matrix3s computeMomentofInertia() const override {
    const Scalar V = computeVolume(), r2 = radius * radius, h = halfLength;
    const Scalar ix_com = V * (3 * r2 + 3 * h * h) / 20;
    const Scalar ix = ix_com + V * h * h / 4;
    return Vec3s(ix, ix, 0.3 * V * r2).asDiagonal();
  }

  Scalar radius;
  Scalar halfLength;  ///< half of the length from base to apex

 private:
  bool isEqual(const CollisionGeometry& other) const override {
    const Cone* o = dynamic_cast<const Cone*>(&other);
    return o && sameShapeBase(*o) && radius == o->radius && halfLength == o->halfLength;
  }
};

}  // namespace ostrel
