#pragma once
// Axis-aligned bounding box.

#include <algorithm>
#include <cmath>
#include <limits>

#include "ostrel/math/types.hpp"

namespace ostrel {

/// An axis-aligned box given by its two diagonal corners `min_` and `max_` (x, y, z in this order).
///
/// Conventions: boundaries belong to the box (a point on a face is contained; two boxes that only touch
/// overlap, at distance 0). `width`, `height` and `depth` measure x, y and z. A default box is empty: its
/// `min_` is +max and its `max_` −max on every axis, so that adding the first point gives the box of that
/// point. A box with `min_` above `max_` on some axis is empty: it contains nothing, overlaps nothing and
/// has volume 0.
class AABB {
 public:
  Vec3s min_;  ///< minimum corner
  Vec3s max_;  ///< maximum corner

  /// An empty box (see the class documentation).
  AABB()
      : min_(Vec3s::Constant(std::numeric_limits<Scalar>::max())),
        max_(Vec3s::Constant(-std::numeric_limits<Scalar>::max())) {}
  /// The box of zero size at v.
  explicit AABB(const Vec3s& v) : min_(v), max_(v) {}
  /// The smallest box holding a and b.
  AABB(const Vec3s& a, const Vec3s& b) : min_(a.cwiseMin(b)), max_(a.cwiseMax(b)) {}
  /// The box of `core` grown by `delta` on each side (half-dimension of core plus delta).
  AABB(const AABB& core, const Vec3s& delta) : min_(core.min_ - delta), max_(core.max_ + delta) {}
  /// The smallest box holding a, b and c.
  AABB(const Vec3s& a, const Vec3s& b, const Vec3s& c)
      : min_(a.cwiseMin(b).cwiseMin(c)), max_(a.cwiseMax(b).cwiseMax(c)) {}

  bool isEmpty() const { return (min_.array() > max_.array()).any(); }

  /// Whether p lies in the box, boundary included.
  bool contain(const Vec3s& p) const { return (p.array() >= min_.array()).all() && (p.array() <= max_.array()).all(); }
  /// Whether `other` lies in the box. An empty `other` lies in every box that is not empty.
  bool contain(const AABB& other) const {
    if (isEmpty()) return false;
    if (other.isEmpty()) return true;
    return (other.min_.array() >= min_.array()).all() && (other.max_.array() <= max_.array()).all();
  }

  /// Whether the boxes share a point (touching counts).
  bool overlap(const AABB& other) const {
    if (isEmpty() || other.isEmpty()) return false;
    return !((min_.array() > other.max_.array()).any() || (other.min_.array() > max_.array()).any());
  }
  /// As overlap(other); when true, `overlapping_part` receives the common box, otherwise it is left as it was.
  bool overlap(const AABB& other, AABB& overlapping_part) const {
    if (!overlap(other)) return false;
    overlapping_part.min_ = min_.cwiseMax(other.min_);
    overlapping_part.max_ = max_.cwiseMin(other.max_);
    return true;
  }

  /// Euclidean distance between the boxes, 0 when they overlap; infinity when either is empty.
  Scalar distance(const AABB& other) const {
    if (isEmpty() || other.isEmpty()) return std::numeric_limits<Scalar>::infinity();
    const Vec3s gap = (other.min_ - max_).cwiseMax(min_ - other.max_).cwiseMax(Vec3s::Zero());
    return gap.norm();
  }
  /// As distance(other), also giving a pair of closest points P (on *this) and Q (on other).
  Scalar distance(const AABB& other, Vec3s& P, Vec3s& Q) const {
    for (int k = 0; k < 3; ++k) {
      if (other.min_[k] > max_[k]) {
        P[k] = max_[k], Q[k] = other.min_[k];
      } else if (min_[k] > other.max_[k]) {
        P[k] = min_[k], Q[k] = other.max_[k];
      } else {
        P[k] = Q[k] = 0.5 * (std::max(min_[k], other.min_[k]) + std::min(max_[k], other.max_[k]));
      }
    }
    return distance(other);
  }

  Vec3s center() const { return (min_ + max_) * 0.5; }
  Scalar width() const { return max_[0] - min_[0]; }
  Scalar height() const { return max_[1] - min_[1]; }
  Scalar depth() const { return max_[2] - min_[2]; }
  /// Volume; 0 for an empty box.
  Scalar volume() const { return isEmpty() ? Scalar(0) : width() * height() * depth(); }

  /// Moves each side outwards by (ratio − 1) times the half extent of `core` on its axis: a box equal to
  /// core becomes core scaled by `ratio` about its centre. Returns *this.
  AABB& expand(const AABB& core, Scalar ratio) {
    const Vec3s grow = (core.max_ - core.min_) * (0.5 * (ratio - 1));
    min_ -= grow;
    max_ += grow;
    return *this;
  }
  /// Moves each side outwards by `delta`. Returns *this.
  AABB& expand(Scalar delta) {
    min_.array() -= delta;
    max_.array() += delta;
    return *this;
  }
  /// Moves the sides of each axis k outwards by delta[k]. Returns *this.
  AABB& expand(const Vec3s& delta) {
    min_ -= delta;
    max_ += delta;
    return *this;
  }

  bool operator==(const AABB& other) const { return min_ == other.min_ && max_ == other.max_; }
  bool operator!=(const AABB& other) const { return !(*this == other); }

  /// Grows the box just enough to hold p.
  AABB& operator+=(const Vec3s& p) {
    min_ = min_.cwiseMin(p);
    max_ = max_.cwiseMax(p);
    return *this;
  }
  /// Grows the box just enough to hold `other` (an empty other changes nothing).
  AABB& operator+=(const AABB& other) {
    if (other.isEmpty()) return *this;
    min_ = min_.cwiseMin(other.min_);
    max_ = max_.cwiseMax(other.max_);
    return *this;
  }
  AABB operator+(const AABB& other) const {
    AABB result(*this);
    return result += other;
  }
};

/// The box moved by t (both corners shifted; the box is not tested).
inline AABB translate(const AABB& aabb, const Vec3s& t) {
  AABB result(aabb);
  result.min_ += t;
  result.max_ += t;
  return result;
}

/// The smallest box holding the eight corners of `aabb` mapped by R about the origin. R is used as given:
/// a scaling or a shear gives the box of the mapped corners.
inline AABB rotate(const AABB& aabb, const Matrix3s& R) {
  AABB result(Vec3s(R * aabb.min_));
  for (int k = 1; k < 8; ++k) {
    const Vec3s corner((k & 1) ? aabb.max_[0] : aabb.min_[0], (k & 2) ? aabb.max_[1] : aabb.min_[1],
                       (k & 4) ? aabb.max_[2] : aabb.min_[2]);
    result += Vec3s(R * corner);
  }
  return result;
}

/// The box of `aabb` placed by the rigid motion (R, T): the tight box of the placed box.
inline AABB transformed(const AABB& aabb, const Matrix3s& R, const Vec3s& T) {
  if (aabb.isEmpty()) return aabb;
  const Vec3s c = R * aabb.center();
  const Vec3s r = R.cwiseAbs() * ((aabb.max_ - aabb.min_) * 0.5);
  return AABB(Vec3s(c - r + T), Vec3s(c + r + T));
}

}  // namespace ostrel
