#pragma once
// Rectangular box centred on its frame's origin.

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {

/// A box centred on the origin with its edges along the axes. The constructors take FULL side lengths
/// (x, y, z) and store their halves in `halfSide`: Box(2, 4, 6) spans [-1, 1] x [-2, 2] x [-3, 3].
class Box : public ShapeBase {
 public:
  /// The box of zero size.
  Box() : halfSide(Vec3s::Zero()) {}
  /// The box with full side lengths x, y and z.
  Box(Scalar x, Scalar y, Scalar z) : halfSide(x * 0.5, y * 0.5, z * 0.5) { checkValues(); }
  /// The box with full side lengths `side`.
  explicit Box(const Vec3s& side) : halfSide(side * 0.5) { checkValues(); }
  Box(const Box& other) = default;
  Box& operator=(const Box& other) = default;

  /// Throws std::invalid_argument, naming the member, unless every value of the box is finite.
  void checkValues() const { details::requireFinite("Box", "halfSide", halfSide); }

  Box* clone() const override { return new Box(*this); }
  NODE_TYPE getNodeType() const override { return GEOM_BOX; }
  void computeLocalAABB() override { setInflatedLocalAABB(AABB(Vec3s(-halfSide), halfSide)); }
  Scalar computeVolume() const override { return 8 * halfSide.prod(); }
  Matrix3s computeMomentofInertia() const override {
    const Vec3s s = halfSide.cwiseAbs2();
    return (computeVolume() / 3 * Vec3s(s[1] + s[2], s[0] + s[2], s[0] + s[1])).asDiagonal();
  }

  Vec3s halfSide;  ///< half of the side length along x, y and z

 private:
  bool isEqual(const CollisionGeometry& other) const override {
    const Box* o = dynamic_cast<const Box*>(&other);
    return o && sameShapeBase(*o) && halfSide == o->halfSide;
  }
};

}  // namespace ostrel
