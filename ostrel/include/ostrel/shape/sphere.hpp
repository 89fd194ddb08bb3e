#pragma once
// Sphere centred on its frame's origin.

#include <boost/math/constants/constants.hpp>

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {

/// A sphere of radius `radius` centred on the origin. The default sphere has radius 0.
class Sphere : public ShapeBase {
 public:
  Sphere() : radius(0) {}
  explicit Sphere(Scalar r) : radius(r) { checkValues(); }
  Sphere(const Sphere& other) = default;
  Sphere& operator=(const Sphere& other) = default;

  /// Throws std::invalid_argument, naming the member, unless every value of the sphere is finite.
  void checkValues() const { details::requireFinite("Sphere", "radius", radius); }

  Sphere* clone() const override { return new Sphere(*this); }
  NODE_TYPE getNodeType() const override { return GEOM_SPHERE; }
  void computeLocalAABB() override { setInflatedLocalAABB(AABB(Vec3s::Constant(-radius), Vec3s::Constant(radius))); }
  Scalar computeVolume() const override {
    return 4 * boost::math::constants::pi<Scalar>() * radius * radius * radius / 3;
  }
  Matrix3s computeMomentofInertia() const override {
    return Matrix3s::Identity() * (0.4 * computeVolume() * radius * radius);
  }

  Scalar radius;

 private:
  bool isEqual(const CollisionGeometry& other) const override {
    const Sphere* o = dynamic_cast<const Sphere*>(&other);
    return o && sameShapeBase(*o) && radius == o->radius;
  }
};

}  // namespace ostrel
