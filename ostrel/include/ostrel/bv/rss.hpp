#pragma once
// Rectangle swept sphere.

#include <vector>

#include "ostrel/math/types.hpp"

namespace ostrel {

/// The points within `radius` of the rectangle Tr + s axes.col(0) + t axes.col(1), 0 <= s <= length[0],
/// 0 <= t <= length[1] (axes orthonormal; the third column is the rectangle's normal). Memory layout (relied
/// on by archives of BVH nodes): axes (3x3, column after column) at byte 0, Tr at 72, length at 96 and 104,
/// radius at 112; 120 bytes.
class RSS {
 public:
  Matrix3s axes;      ///< orthonormal axes, one per column
  Vec3s Tr;           ///< corner of the rectangle
  Scalar length[2];   ///< side lengths of the rectangle along the first two axes
  Scalar radius;      ///< radius of the swept sphere

  RSS() : axes(Matrix3s::Identity()), Tr(Vec3s::Zero()), length{0, 0}, radius(0) {}

  /// Fits to points: the rectangle spans the points' extent along the two principal directions, at the
  /// middle of their extent along the third, and the radius is half that extent. Needs at least one point.
  RSS& fit(const std::vector<Vec3s>& points);
  RSS& fit(const Vec3s* points, std::size_t n);

  bool contain(const Vec3s& p) const;
  bool overlap(const RSS& other) const;
  /// Exact distance between the two volumes (both in the same frame), 0 when they overlap.
  Scalar distance(const RSS& other, Vec3s* P = nullptr, Vec3s* Q = nullptr) const;
  /// Distance from p to the rectangle.
  Scalar rectangleDistance(const Vec3s& p) const;

  RSS operator+(const RSS& other) const;

  Vec3s center() const { return Tr + axes.col(0) * (length[0] / 2) + axes.col(1) * (length[1] / 2); }
  Scalar width() const { return length[0] + 2 * radius; }
  Scalar height() const { return length[1] + 2 * radius; }
  Scalar depth() const { return 2 * radius; }
  Scalar volume() const;
  Scalar size() const;
};

/// Whether b1 and b2 overlap, b2's frame being placed in b1's frame by the rotation R and translation T.
bool overlap(const Matrix3s& R, const Vec3s& T, const RSS& b1, const RSS& b2);
/// Exact distance, with b2 placed as in overlap(R, T, b1, b2); P and Q (optional) receive closest points in
/// b1's frame.
Scalar distance(const Matrix3s& R, const Vec3s& T, const RSS& b1, const RSS& b2, Vec3s* P = nullptr,
                Vec3s* Q = nullptr);
/// Distance between two rectangles given by corner, orthonormal axes and side lengths.
Scalar rectangleDistance(const Vec3s& O1, const Vec3s& U1, const Vec3s& V1, Scalar a1, Scalar b1, const Vec3s& O2,
                         const Vec3s& U2, const Vec3s& V2, Scalar a2, Scalar b2, Vec3s* P = nullptr,
                         Vec3s* Q = nullptr);

}  // namespace ostrel
