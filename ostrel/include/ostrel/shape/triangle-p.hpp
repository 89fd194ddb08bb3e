#pragma once
// A single triangle given by its corners.

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {

/// The triangle with corners a, b and c (in the shape's frame). Flat: volume and inertia are 0; its
/// centre of mass is reported as the centroid. The default triangle has its three corners at the origin.
class TriangleP : public ShapeBase {
 public:
  TriangleP() : a(Vec3s::Zero()), b(Vec3s::Zero()), c(Vec3s::Zero()) {}
  TriangleP(const Vec3s& a_, const Vec3s& b_, const Vec3s& c_) : a(a_), b(b_), c(c_) { checkValues(); }
  TriangleP(const TriangleP& other) = default;
  TriangleP& operator=(const TriangleP& other) = default;

  /// Throws std::invalid_argument, naming the member, unless every value of the triangle is finite.
  void checkValues() const {
    details::requireFinite("TriangleP", "a", a);
    details::requireFinite("TriangleP", "b", b);
    details::requireFinite("TriangleP", "c", c);
  }

  TriangleP* clone() const override { return new TriangleP(*this); }
  NODE_TYPE getNodeType() const override { return GEOM_TRIANGLE; }
  void computeLocalAABB() override { setInflatedLocalAABB(AABB(a, b, c)); }
  Vec3s computeCOM() const override { return (a + b + c) / 3; }

  Vec3s a, b, c;  ///< corners

 private:
  bool isEqual(const CollisionGeometry& other) const override {
    const TriangleP* o = dynamic_cast<const TriangleP*>(&other);
    return o && sameShapeBase(*o) && a == o->a && b == o->b && c == o->c;
  }
};

}  // namespace ostrel
