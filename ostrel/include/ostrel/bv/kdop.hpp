#pragma once
// Discrete-orientation polytope with N faces.

#include <vector>

#include "ostrel/math/types.hpp"

namespace ostrel {

/// The intersection of N/2 slabs of fixed directions (N = 16, 18 or 24): the three axes, then x+y, x+z,
/// y+z, x-y, x-z (16), y-z (18), x+y-z, x+z-y, y+z-x (24). dist_[k] and dist_[k + N/2] are the lowest and
/// highest value of direction k over the volume (directions unnormalised). Only volumes in the same frame
/// can be compared: a k-DOP does not rotate.
template <int N>
class KDOP {
  static_assert(N == 16 || N == 18 || N == 24, "k-DOPs have 16, 18 or 24 faces");

 public:
  Scalar dist_[N];

  /// The empty volume.
  KDOP();
  explicit KDOP(const Vec3s& p);

  /// The k-DOP of the points (the empty volume for none).
  KDOP& fit(const std::vector<Vec3s>& points);
  KDOP& operator+=(const Vec3s& p);
  KDOP& operator+=(const KDOP& other);
  KDOP operator+(const KDOP& other) const;

  bool contain(const Vec3s& p) const;
  bool overlap(const KDOP& other) const;
  /// A lower bound of the distance: the largest gap between the slabs of one direction, divided by the
  /// direction's length; 0 when they overlap.
  Scalar distance(const KDOP& other) const;

  Vec3s center() const;
  Scalar width() const { return dist_[N / 2] - dist_[0]; }
  Scalar height() const { return dist_[N / 2 + 1] - dist_[1]; }
  Scalar depth() const { return dist_[N / 2 + 2] - dist_[2]; }
  Scalar volume() const { return width() * height() * depth(); }

  /// Value of direction k at p.
  static Scalar project(int k, const Vec3s& p);
  /// Length of direction k (1 for the axes, sqrt 2 or sqrt 3 for the others).
  static Scalar directionNorm(int k);
};

extern template class KDOP<16>;
extern template class KDOP<18>;
extern template class KDOP<24>;

}  // namespace ostrel
