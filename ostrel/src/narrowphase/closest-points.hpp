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

/// Parameters s of [p0, p0 + d1] and t of [q0, q0 + d2] of their closest points, the squared lengths
/// a = |d1|² and e = |d2|² given (a loop over many pairs of the same segments computes them once).
inline void segmentParameters(const Vec3s& p0, const Vec3s& d1, Scalar a, const Vec3s& q0, const Vec3s& d2, Scalar e,
                              Scalar& s, Scalar& t) {
  const Vec3s r = p0 - q0;
  const Scalar f = d2.dot(r);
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
}

/// Closest points c1 = p0 + s (p1 − p0) on [p0, p1] and c2 = q0 + t (q1 − q0) on [q0, q1].
inline void segmentSegment(const Vec3s& p0, const Vec3s& p1, const Vec3s& q0, const Vec3s& q1, Vec3s& c1,
                           Vec3s& c2, Scalar& s, Scalar& t) {
  const Vec3s d1 = p1 - p0, d2 = q1 - q0;
  segmentParameters(p0, d1, d1.squaredNorm(), q0, d2, d2.squaredNorm(), s, t);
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

/// A unit vector orthogonal to both u and v, with v's part along u removed first, so that it stays
/// orthogonal to both (to rounding) however nearly parallel they are; any unit vector orthogonal to the
/// non-zero one of them when they are parallel, z when both are zero.
inline Vec3s commonNormal(const Vec3s& u, const Vec3s& v) {
  if (!(u.squaredNorm() > 0)) return v.squaredNorm() > 0 ? Vec3s(v.unitOrthogonal()) : Vec3s(Vec3s::UnitZ());
  Vec3s v_off = v;
  removeAlong(v_off, u);
  const Vec3s w = u.cross(v_off);
  return w.squaredNorm() > 0 ? Vec3s(w.normalized()) : Vec3s(u.unitOrthogonal());
}

/// The gap c2 − c1 between the closest points c1 = p0 + s dp and c2 = q0 + t dq of two segments, cleared of
/// rounding along the segments it is orthogonal to (a closest point inside a segment makes the gap
/// orthogonal to it), so that its direction holds however small it is.
inline Vec3s clearedGap(const Vec3s& c1, const Vec3s& c2, const Vec3s& dp, const Vec3s& dq, Scalar s, Scalar t) {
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

/// Closest points c1 of [p0, p1] and c2 of [q0, q1], and their cleared gap.
inline Vec3s segmentGap(const Vec3s& p0, const Vec3s& p1, const Vec3s& q0, const Vec3s& q1, Vec3s& c1, Vec3s& c2) {
  Scalar s, t;
  segmentSegment(p0, p1, q0, q1, c1, c2, s, t);
  return clearedGap(c1, c2, p1 - p0, q1 - q0, s, t);
}

/// The feature of a triangle (a, b, c) that holds the point nearest to a given point.
enum class TriangleFeature { A, B, C, AB, AC, BC, Face };

/// A triangle whose squared height is below this fraction of its longest side's squared length is thin:
/// its face's barycentric weights would lose more digits than its longest side's frame.
constexpr Scalar kThinTriangle = 1e-6;

/// The point of the triangle's sides nearest to p, with the corner or side that holds it: the nearest
/// point of a triangle whose foot of p on its plane lies off it, or of a triangle with no face (repeated or
/// collinear corners: a segment or a point), whatever its corners.
inline Vec3s closestOnSides(const Vec3s& p, const Vec3s& a, const Vec3s& b, const Vec3s& c,
                            TriangleFeature& feature) {
  struct Side {
    const Vec3s& from;
    Vec3s along;
    TriangleFeature start, end, inside;
  };
  const Side sides[3] = {{a, b - a, TriangleFeature::A, TriangleFeature::B, TriangleFeature::AB},
                         {a, c - a, TriangleFeature::A, TriangleFeature::C, TriangleFeature::AC},
                         {b, c - b, TriangleFeature::B, TriangleFeature::C, TriangleFeature::BC}};
  Vec3s best = a;
  Scalar best_d2 = (p - a).squaredNorm();
  feature = TriangleFeature::A;
  for (const Side& s : sides) {
    const Scalar l2 = s.along.squaredNorm();
    if (!(l2 > 0)) continue;
    const Scalar t = std::clamp(s.along.dot(p - s.from) / l2, Scalar(0), Scalar(1));
    const Vec3s q = s.from + s.along * t;
    const Scalar d2 = (p - q).squaredNorm();
    if (d2 < best_d2) {
      best_d2 = d2;
      best = q;
      feature = t <= 0 ? s.start : t >= 1 ? s.end : s.inside;
    }
  }
  return best;
}

/// The point of a thin triangle nearest to p, found in the frame of its longest side: the side's line is
/// known to rounding however thin the triangle is, and so is the direction across it in the plane once
/// the side's part is taken out, while the barycentric weights of the face lose digits as the square of
/// the triangle's height over its length. p's foot on the plane is its foot on the line moved across by
/// its offset from the line; when that lies off the triangle, or the triangle has no height, a side
/// holds the nearest point.
inline Vec3s closestOnThinTriangle(const Vec3s& p, const Vec3s& a, const Vec3s& b, const Vec3s& c,
                                   TriangleFeature& feature) {
  const Vec3s* corners[3] = {&a, &b, &c};
  int k = 0;
  Scalar longest = (b - a).squaredNorm();
  for (int i = 1; i < 3; ++i) {
    const Scalar l2 = (*corners[(i + 1) % 3] - *corners[i]).squaredNorm();
    if (l2 > longest) k = i, longest = l2;
  }
  if (!(longest > 0)) return closestOnSides(p, a, b, c, feature);
  const Vec3s &o = *corners[k], &q1 = *corners[(k + 1) % 3], &q2 = *corners[(k + 2) % 3];
  const Vec3s e = q1 - o;
  const Scalar u = e.dot(q2 - o) / longest;  // q2's foot on the side, in units of the side
  const Vec3s across = q2 - o - e * u;
  const Scalar h2 = across.squaredNorm();
  if (!(h2 > 0)) return closestOnSides(p, a, b, c, feature);
  const Scalar x = e.dot(p - o) / longest;
  const Vec3s origin = o + e * x;
  const Scalar y = across.dot(p - origin) / h2;  // in units of the height
  // Inside: on q2's side of the long side, and within the two others (o, q1, q2 counter-clockwise in the
  // frame of e and across).
  if (y >= 0 && (u - 1) * y - (x - 1) >= 0 && x - u * y >= 0) {
    feature = TriangleFeature::Face;
    return origin + across * y;
  }
  return closestOnSides(p, a, b, c, feature);
}

/// The point of the triangle (a, b, c) nearest to p, found by the Voronoi region of its features that
/// holds p; `feature` receives that feature. A side of zero length has no region of its own (its corners
/// answer), and a triangle whose height is below a thousandth of its longest side is left to
/// closestOnThinTriangle when p lies across its face: a degenerate triangle (repeated or collinear corners)
/// gives the exact answer of the segment or point it is.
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
  // d1 − d3 = |ab|², d2 − d6 = |ac|², (d4 − d3) + (d5 − d6) = |bc|²: zero for a side of zero length.
  if (vc <= 0 && d1 >= 0 && d3 <= 0 && d1 > d3) return a + ab * (d1 / (d1 - d3));
  const Vec3s cp = p - c;
  const Scalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  feature = TriangleFeature::C;
  if (d6 >= 0 && d5 <= d6) return c;
  const Scalar vb = d5 * d2 - d1 * d6;
  feature = TriangleFeature::AC;
  if (vb <= 0 && d2 >= 0 && d6 <= 0 && d2 > d6) return a + ac * (d2 / (d2 - d6));
  const Scalar va = d3 * d6 - d5 * d4;
  feature = TriangleFeature::BC;
  const Scalar bc2 = (d4 - d3) + (d5 - d6);
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0 && bc2 > 0) return b + (c - b) * ((d4 - d3) / bc2);
  // va + vb + vc = |ab × ac|², the squared height times the longest side's squared length.
  const Scalar sum = va + vb + vc;
  const Scalar longest = std::max({ab.squaredNorm(), ac.squaredNorm(), (c - b).squaredNorm()});
  if (!(sum > kThinTriangle * longest * longest)) return closestOnThinTriangle(p, a, b, c, feature);
  feature = TriangleFeature::Face;
  return a + ab * (vb / sum) + ac * (vc / sum);
}

/// The point q of the triangle (a, b, c) nearest to p, and the gap q − p cleared of rounding along the
/// feature that holds q: along `plane_normal` (the triangle's unit normal) for the face, off the edge's
/// line for an edge; `feature` receives the feature.
inline Vec3s pointTriangleGap(const Vec3s& p, const Vec3s& a, const Vec3s& b, const Vec3s& c,
                              const Vec3s& plane_normal, Vec3s& q, TriangleFeature& feature) {
  q = closestOnTriangle(p, a, b, c, feature);
  Vec3s gap = q - p;
  switch (feature) {
    case TriangleFeature::Face: gap = plane_normal * gap.dot(plane_normal); break;
    case TriangleFeature::AB: removeAlong(gap, b - a); break;
    case TriangleFeature::AC: removeAlong(gap, c - a); break;
    case TriangleFeature::BC: removeAlong(gap, c - b); break;
    default: break;
  }
  return gap;
}
inline Vec3s pointTriangleGap(const Vec3s& p, const Vec3s& a, const Vec3s& b, const Vec3s& c,
                              const Vec3s& plane_normal, Vec3s& q) {
  TriangleFeature feature;
  return pointTriangleGap(p, a, b, c, plane_normal, q, feature);
}

}  // namespace details
}  // namespace ostrel
