#pragma once
// Oriented bounding box.

#include <limits>
#include <vector>

#include "ostrel/math/types.hpp"

namespace ostrel {

/// A box with its own orthonormal axes: the points To + axes * u with |u_k| <= extent_k. Memory layout
/// (relied on by archives of BVH nodes): axes (3x3, column after column) at byte 0, To at 72, extent at 96;
/// 120 bytes.
class OBB {
 public:
  Matrix3s axes;  ///< orthonormal axes, one per column
  Vec3s To;       ///< centre
  Vec3s extent;   ///< half lengths along the axes

  /// The box of zero size at the origin, with the frame's axes.
  OBB() : axes(Matrix3s::Identity()), To(Vec3s::Zero()), extent(Vec3s::Zero()) {}

  /// Fits the box to points: axes along the principal directions of the points, extents and centre so that
  /// every point lies in the box. Needs at least one point.
  OBB& fit(const std::vector<Vec3s>& points);
  OBB& fit(const Vec3s* points, std::size_t n);

  bool contain(const Vec3s& p) const;
  /// Whether the boxes (both in the same frame) share a point (separating-axis test, touching counts).
  bool overlap(const OBB& other) const;
  /// A lower bound of the distance between the boxes: the largest gap along the fifteen separating axes;
  /// 0 when they overlap.
  Scalar distance(const OBB& other) const;

  /// A box holding both (fitted to their sixteen corners).
  OBB operator+(const OBB& other) const;

  Vec3s center() const { return To; }
  Scalar width() const { return 2 * extent[0]; }
  Scalar height() const { return 2 * extent[1]; }
  Scalar depth() const { return 2 * extent[2]; }
  Scalar volume() const { return width() * height() * depth(); }
  /// Squared length of the diagonal.
  Scalar size() const { return 4 * extent.squaredNorm(); }
};

/// Whether b1 and b2 overlap, b2's frame being placed in b1's frame by the rotation R and translation T.
bool overlap(const Matrix3s& R, const Vec3s& T, const OBB& b1, const OBB& b2);
/// Lower bound of the distance, with b2 placed as in overlap(R, T, b1, b2).
Scalar distance(const Matrix3s& R, const Vec3s& T, const OBB& b1, const OBB& b2);
/// The largest separation of two boxes along the fifteen axes of the separating-axis test; b2 is given in
/// b1's box frame by its axes B (columns) and centre T. Positive when the boxes are disjoint. Once an axis
/// gives more than `enough`, that separation is returned without trying the axes after it (a lower bound
/// past `enough` all the same). Where the six axes of the faces leave it at most `deep`, the nine cross
/// products are not tried either: for a caller to whom a looser bound of boxes that overlap that deeply
/// costs less than the cross products.
Scalar obbSeparation(const Matrix3s& B, const Vec3s& T, const Vec3s& a, const Vec3s& b,
                     Scalar enough = std::numeric_limits<Scalar>::infinity(),
                     Scalar deep = -std::numeric_limits<Scalar>::infinity());

}  // namespace ostrel
