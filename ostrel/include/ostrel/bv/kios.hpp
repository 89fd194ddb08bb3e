#pragma once
// Intersection of spheres (k-IOS), with an oriented box.

#include <vector>

#include "ostrel/bv/obb.hpp"

namespace ostrel {

/// The intersection of 1, 3 or 5 spheres, each holding every point of the volume, and of an oriented box.
/// Elongated point sets get extra spheres whose centres sit off the point set's middle along its thinnest
/// directions, so that the lens they cut is flat where the points are.
class kIOS {
 public:
  struct Sphere {
    Vec3s o = Vec3s::Zero();  ///< centre
    Scalar r = 0;             ///< radius
  };
  Sphere spheres[5];
  unsigned int num_spheres = 0;
  OBB obb;

  /// Needs at least one point.
  kIOS& fit(const std::vector<Vec3s>& points);
  kIOS& fit(const Vec3s* points, std::size_t n);

  bool contain(const Vec3s& p) const;
  /// False as soon as two spheres, one of each, or the two boxes are apart.
  bool overlap(const kIOS& other) const;
  /// A lower bound of the distance: the largest gap between a sphere of one and a sphere of the other.
  Scalar distance(const kIOS& other) const;

  Vec3s center() const { return spheres[0].o; }
  Scalar width() const { return obb.width(); }
  Scalar height() const { return obb.height(); }
  Scalar depth() const { return obb.depth(); }
  Scalar volume() const { return obb.volume(); }
  Scalar size() const { return obb.size(); }
};

/// b2 placed in b1's frame by (R, T).
bool overlap(const Matrix3s& R, const Vec3s& T, const kIOS& b1, const kIOS& b2);
Scalar distance(const Matrix3s& R, const Vec3s& T, const kIOS& b1, const kIOS& b2);

}  // namespace ostrel
