#pragma once
// Capsule along the z axis.

#include <boost/math/constants/constants.hpp>

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {

/// The points within `radius` of the segment from (0, 0, -halfLength) to (0, 0, halfLength): a cylinder
/// along z capped by two half-spheres. The constructor takes the radius and the FULL length of the
/// segment, and stores half of the length. The default capsule has radius and length 0.
class Capsule : public ShapeBase {
 public:
  Capsule() : radius(0), halfLength(0) {}
  Capsule(Scalar radius_, Scalar lz) : radius(radius_), halfLength(lz * 0.5) { checkValues(); }
  Capsule(const Capsule& other) = default;
  Capsule& operator=(const Capsule& other) = default;

  /// Throws std::invalid_argument, naming the member, unless every value of the capsule is finite.
  void checkValues() const {
    details::requireFinite("Capsule", "radius", radius);
    details::requireFinite("Capsule", "halfLength", halfLength);
  }

  Capsule* clone() const override { return new Capsule(*this); }
  NODE_TYPE getNodeType() const override { return GEOM_CAPSULE; }
  void computeLocalAABB() override {
    const Vec3s half(radius, radius, halfLength + radius);
    setInflatedLocalAABB(AABB(Vec3s(-half), half));
  }
  Scalar computeVolume() const override {
    const Scalar pi = boost::math::constants::pi<Scalar>();
    return pi * radius * radius * (2 * halfLength + 4 * radius / 3);
  }
  /// Cylinder part plus the two half-spheres shifted to the segment's ends (their centres of mass lie
  /// 3r/8 beyond the ends).
  Matrix3s computeMomentofInertia() const override {
    const Scalar pi = boost::math::constants::pi<Scalar>();
    const Scalar r2 = radius * radius, h = halfLength;
    const Scalar v_cyl = pi * r2 * 2 * h;
    const Scalar v_sph = 4 * pi * r2 * radius / 3;
    const Scalar ix = v_cyl * (3 * r2 + 4 * h * h) / 12 + v_sph * (0.4 * r2 + h * h + 0.75 * h * radius);
    const Scalar iz = v_cyl * r2 / 2 + 0.4 * v_sph * r2;
    return Vec3s(ix, ix, iz).asDiagonal();
  }

  Scalar radius;
  Scalar halfLength;  ///< half of the segment's length

 private:
  bool isEqual(const CollisionGeometry& other) const override {
    const Capsule* o = dynamic_cast<const Capsule*>(&other);
    return o && sameShapeBase(*o) && radius == o->radius && halfLength == o->halfLength;
  }
};

}  // namespace ostrel
