#pragma once
// Closest points of the simple features the closed-form pairs are made of (segments, triangles), with the
// feature that holds them, and the rounding level below which a gap between two points is no direction.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "ostrel/math/types.hpp"

namespace ostrel {
namespace details {

/// The size of the rounding in a difference of points computed from these coordinates: a gap below it
/// points nowhere in particular, and a normal taken from it would be noise.
inline Scalar roundoff(std::initializer_list<const Vec3s*> points) {
  Scalar m = 0;
  for (const Vec3s* p : points) m = std::max(m, p->cwiseAbs().maxCoeff());
  return 64 * std::numeric_limits<Scalar>::epsilon() * m;
}

/// Closest points c1 = p0 + s (p1 − p0) on [p0, p1] and c2 = q0 + t (q1 − q0) on [q0, q1].
inline void segmentSegment(const Vec3s& p0, const Vec3s& p1, const Vec3s& q0, const Vec3s& q1, Vec3s& c1,
                           Vec3s& c2, Scalar& s, Scalar& t) {
  const Vec3s d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const Scalar a = d1.squaredNorm(), e = d2.squaredNorm(), f = d2.dot(r);
  s = t = 0;
  if (a <= 0 && e <= 0) {
  } else if (a <= 0) {
    t = std::clamp(f / e, Scalar(0), Scalar(1));
  } else {
    const Scalar c = d1.dot(r);
    if (e <= 0) {
      s = std::clamp(-c / a, Scalar(0), Scalar(1));
    } else {
      const Scalar b = d1.dot(d2), denom = a * e - b * b;
      s = denom > 0 ? std::clamp((b * f - c * e) / denom, Scalar(0), Scalar(1)) : Scalar(0);
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, Scalar(0), Scalar(1));
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, Scalar(0), Scalar(1));
      }
    }
  }
  c1 = p0 + d1 * s;
  c2 = q0 + d2 * t;
}

inline void segmentSegment(const Vec3s& p0, const Vec3s& p1, const Vec3s& q0, const Vec3s& q1, Vec3s& c1,
                           Vec3s& c2) {
  Scalar s, t;
  segmentSegment(p0, p1, q0, q1, c1, c2, s, t);
}

/// Removes from v its part along the direction d (nothing when d is zero).
inline void removeAlong(Vec3s& v, const Vec3s& d) {
  const Scalar d2 = d.squaredNorm();
  if (d2 > 0) v -= d * (v.dot(d) / d2);
}

/// Closest points c1 of [p0, p1] and c2 of [q0, q1], and the gap c2 − c1 cleared of rounding along the
/// segments it is orthogonal to (a closest point inside a segment makes the gap orthogonal to it), so that
/// its direction holds however small it is.
inline Vec3s segmentGap(const Vec3s& p0, const Vec3s& p1, const Vec3s& q0, const Vec3s& q1, Vec3s& c1, Vec3s& c2) {
  Scalar s, t;
  segmentSegment(p0, p1, q0, q1, c1, c2, s, t);
  const Vec3s dp = p1 - p0, dq = q1 - q0;
  Vec3s gap = c2 - c1;
  const bool inside_p = s > 0 && s < 1;
  if (inside_p) removeAlong(gap, dp);
  if (t > 0 && t < 1) {
    Vec3s dq_off = dq;
    if (inside_p) removeAlong(dq_off, dp);
    // Nearly parallel to the first segment, the second's part off it is rounding, and so is the gap's.
    if (dq_off.squaredNorm() > 1e-16 * dq.squaredNorm()) removeAlong(gap, dq_off);
  }
  return gap;
}

/// The feature of a triangle (a, b, c) that holds the point nearest to a given point.
enum class TriangleFeature { A, B, C, AB, AC, BC, Face };

/// The point of the triangle (a, b, c) nearest to p, found by the Voronoi region of its features that
/// holds p; `feature` receives that feature.
inline Vec3s closestOnTriangle(const Vec3s& p, const Vec3s& a, const Vec3s& b, const Vec3s& c,
                               TriangleFeature& feature) {
  const Vec3s ab = b - a, ac = c - a, ap = p - a;
  const Scalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  feature = TriangleFeature::A;
  if (d1 <= 0 && d2 <= 0) return a;
  const Vec3s bp = p - b;
  const Scalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  feature = TriangleFeature::B;
  if (d3 >= 0 && d4 <= d3) return b;
  const Scalar vc = d1 * d4 - d3 * d2;
  feature = TriangleFeature::AB;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const Vec3s cp = p - c;
  const Scalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  feature = TriangleFeature::C;
  if (d6 >= 0 && d5 <= d6) return c;
  const Scalar vb = d5 * d2 - d1 * d6;
  feature = TriangleFeature::AC;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const Scalar va = d3 * d6 - d5 * d4;
  feature = TriangleFeature::BC;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const Scalar sum = va + vb + vc;
  feature = TriangleFeature::A;
  if (!(std::abs(sum) > 0)) return a;  // a degenerate triangle whose regions all failed: one of its points
  feature = TriangleFeature::Face;
  return a + ab * (vb / sum) + ac * (vc / sum);
}

}  // namespace details
}  // namespace ostrel
