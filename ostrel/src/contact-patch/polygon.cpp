#include "ostrel/contact-patch/polygon.hpp"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace details {

namespace {

Scalar cross(const Vec2s& a, const Vec2s& b) { return a[0] * b[1] - a[1] * b[0]; }

/// Length scale of a point set, for tolerances relative to its size.
Scalar scaleOf(const std::vector<Vec2s>& points) {
  Scalar s = 0;
  for (const Vec2s& p : points) s = std::max(s, p.cwiseAbs().maxCoeff());
  return s + 1;
}

}  // namespace

void convexHull(std::vector<Vec2s>& points) {
  // Points of shapes or placements holding NaN or infinities take no part (and would break the sort's order).
  points.erase(std::remove_if(points.begin(), points.end(), [](const Vec2s& p) { return !p.allFinite(); }),
               points.end());
  if (points.size() <= 1) return;
  const Scalar scale = scaleOf(points);
  const Scalar eps = 1e-12 * scale, eps_area = 1e-12 * scale * scale;
  std::sort(points.begin(), points.end(),
            [](const Vec2s& a, const Vec2s& b) { return a[0] < b[0] || (a[0] == b[0] && a[1] < b[1]); });
  points.erase(std::unique(points.begin(), points.end(),
                           [eps](const Vec2s& a, const Vec2s& b) { return (a - b).cwiseAbs().maxCoeff() <= eps; }),
               points.end());
  if (points.size() <= 2) return;
  // Andrew's monotone chain: lower hull left to right, upper hull right to left.
  std::vector<Vec2s> hull(2 * points.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(hull[k - 1] - hull[k - 2], points[i] - hull[k - 2]) <= eps_area) --k;
    hull[k++] = points[i];
  }
  for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 1] - hull[k - 2], points[i] - hull[k - 2]) <= eps_area) --k;
    hull[k++] = points[i];
  }
  hull.resize(k - 1);
  // All points on one line: the chain gives the two ends.
  points.assign(hull.begin(), hull.end());
}

Scalar polygonArea(const std::vector<Vec2s>& polygon) {
  if (polygon.size() < 3) return 0;
  Scalar twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) twice += cross(polygon[i], polygon[(i + 1) % polygon.size()]);
  return twice / 2;
}

namespace {

/// Sutherland-Hodgman: clips the convex polygon `subject` by every edge of the convex polygon `clip`.
void clipPolygon(const std::vector<Vec2s>& subject, const std::vector<Vec2s>& clip, Scalar eps,
                 std::vector<Vec2s>& out, std::vector<Vec2s>& scratch) {
  out = subject;
  for (std::size_t e = 0; e < clip.size() && !out.empty(); ++e) {
    const Vec2s& p = clip[e];
    const Vec2s edge = clip[(e + 1) % clip.size()] - p;
    scratch.swap(out);
    out.clear();
    for (std::size_t i = 0; i < scratch.size(); ++i) {
      const Vec2s& a = scratch[i];
      const Vec2s& b = scratch[(i + 1) % scratch.size()];
      const Scalar fa = cross(edge, a - p), fb = cross(edge, b - p);
      if (fa >= -eps) out.push_back(a);
      if ((fa >= -eps) != (fb >= -eps)) out.push_back(a + (b - a) * (fa / (fa - fb)));
    }
  }
}

/// The part of the segment [s0, s1] (a point when equal) inside the convex polygon `clip`.
void clipSegment(const Vec2s& s0, const Vec2s& s1, const std::vector<Vec2s>& clip, Scalar eps,
                 std::vector<Vec2s>& out) {
  out.clear();
  Scalar lo = 0, hi = 1;
  for (std::size_t e = 0; e < clip.size(); ++e) {
    const Vec2s& p = clip[e];
    const Vec2s edge = clip[(e + 1) % clip.size()] - p;
    const Scalar f0 = cross(edge, s0 - p), f1 = cross(edge, s1 - p);
    if (f0 < -eps && f1 < -eps) return;
    if (f0 < -eps) lo = std::max(lo, f0 / (f0 - f1));
    if (f1 < -eps) hi = std::min(hi, f0 / (f0 - f1));
  }
  if (lo > hi) return;
  out.push_back(s0 + (s1 - s0) * lo);
  out.push_back(s0 + (s1 - s0) * hi);
}

/// Two segments or points: their common part (a sub-segment when they lie on one line, else a crossing).
void meetSegments(const std::vector<Vec2s>& a, const std::vector<Vec2s>& b, Scalar eps, std::vector<Vec2s>& out) {
  out.clear();
  const Vec2s a0 = a.front(), a1 = a.back(), b0 = b.front(), b1 = b.back();
  const Vec2s u = a1 - a0, v = b1 - b0;
  if (u.squaredNorm() <= eps * eps) {  // a is a point
    out.push_back(a0);
    return;
  }
  if (v.squaredNorm() <= eps * eps) {
    out.push_back(b0);
    return;
  }
  const Scalar denom = cross(u, v);
  if (std::abs(denom) <= eps * u.norm() * v.norm()) {
    // Parallel: the overlap of their extents along u, on a.
    const Scalar t0 = (b0 - a0).dot(u) / u.squaredNorm(), t1 = (b1 - a0).dot(u) / u.squaredNorm();
    const Scalar lo = std::max<Scalar>(0, std::min(t0, t1)), hi = std::min<Scalar>(1, std::max(t0, t1));
    if (lo > hi) return;
    out.push_back(a0 + u * lo);
    out.push_back(a0 + u * hi);
    return;
  }
  const Scalar t = cross(b0 - a0, v) / denom, s = cross(b0 - a0, u) / denom;
  if (t < -eps || t > 1 + eps || s < -eps || s > 1 + eps) return;
  out.push_back(a0 + u * t);
}

}  // namespace

void intersectConvex(const std::vector<Vec2s>& a, const std::vector<Vec2s>& b, std::vector<Vec2s>& out,
                     std::vector<Vec2s>& scratch) {
  out.clear();
  if (a.empty() || b.empty()) return;
  const Scalar eps = 1e-12 * std::max(scaleOf(a), scaleOf(b));
  if (a.size() >= 3 && b.size() >= 3)
    clipPolygon(a, b, eps * eps, out, scratch);
  else if (a.size() >= 3)
    clipSegment(b.front(), b.back(), a, eps * eps, out);
  else if (b.size() >= 3)
    clipSegment(a.front(), a.back(), b, eps * eps, out);
  else
    meetSegments(a, b, eps, out);
  convexHull(out);
}

void reducePolygon(std::vector<Vec2s>& polygon, std::size_t max_size) {
  max_size = std::max<std::size_t>(max_size, 3);
  while (polygon.size() > max_size) {
    const std::size_t n = polygon.size();
    std::size_t drop = 0;
    Scalar least = std::numeric_limits<Scalar>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2s& prev = polygon[(i + n - 1) % n];
      const Vec2s& next = polygon[(i + 1) % n];
      const Scalar area = std::abs(cross(next - polygon[i], prev - polygon[i]));
      if (area < least) {
        least = area;
        drop = i;
      }
    }
    polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(drop));
  }
}

}  // namespace details
}  // namespace ostrel
