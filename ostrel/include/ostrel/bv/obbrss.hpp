#pragma once
// An oriented box and a rectangle swept sphere over the same points.

#include "ostrel/bv/obb.hpp"
#include "ostrel/bv/rss.hpp"

namespace ostrel {

/// Both volumes of the same points: the box answers overlap tests, the swept rectangle distances. Memory
/// layout: obb at byte 0, rss at byte 120; 240 bytes.
class OBBRSS {
 public:
  OBB obb;
  RSS rss;

  OBBRSS& fit(const std::vector<Vec3s>& points) {
    obb.fit(points);
    rss.fit(points);
    return *this;
  }
  OBBRSS& fit(const Vec3s* points, std::size_t n) {
    obb.fit(points, n);
    rss.fit(points, n);
    return *this;
  }
  bool contain(const Vec3s& p) const { return obb.contain(p); }
  bool overlap(const OBBRSS& other) const { return obb.overlap(other.obb); }
  Scalar distance(const OBBRSS& other, Vec3s* P = nullptr, Vec3s* Q = nullptr) const {
    return rss.distance(other.rss, P, Q);
  }
  OBBRSS operator+(const OBBRSS& other) const {
    OBBRSS result;
    result.obb = obb + other.obb;
    result.rss = rss + other.rss;
    return result;
  }
  Vec3s center() const { return obb.center(); }
  Scalar width() const { return obb.width(); }
  Scalar height() const { return obb.height(); }
  Scalar depth() const { return obb.depth(); }
  Scalar volume() const { return obb.volume(); }
  Scalar size() const { return obb.size(); }
};

inline bool overlap(const Matrix3s& R, const Vec3s& T, const OBBRSS& b1, const OBBRSS& b2) {
  return overlap(R, T, b1.obb, b2.obb);
}
inline Scalar distance(const Matrix3s& R, const Vec3s& T, const OBBRSS& b1, const OBBRSS& b2, Vec3s* P = nullptr,
                       Vec3s* Q = nullptr) {
  return distance(R, T, b1.rss, b2.rss, P, Q);
}

}  // namespace ostrel
