// Two triangles, the leaves of a mesh against a mesh. Their separating axes (the two normals, the cross
// products of their edges, and the normals of their edges within their planes) tell whether they overlap and
// by how much: the Minkowski difference of two triangles has its faces across those directions only. Apart,
// the distance is that of the nearest pair of features: a corner against the other triangle, or an edge
// against an edge.

#include <algorithm>
#include <cmath>
#include <limits>

#include "closest-points.hpp"
#include "ostrel/narrowphase/shape-pairs.hpp"

namespace ostrel {
namespace details {

namespace {

/// Axes from edges closer to parallel than this (the squared sine of their angle) are left out: their
/// rounding grows as one over the sine, the error of leaving them out as the sine.
constexpr Scalar kParallelSine2 = 2.2e-16;

void interval(const Vec3s (&v)[3], const Vec3s& u, Scalar& lo, Scalar& hi) {
  const Scalar x = u.dot(v[0]), y = u.dot(v[1]), z = u.dot(v[2]);
  lo = std::min({x, y, z});
  hi = std::max({x, y, z});
}

/// Whether a triangle's sides span no plane, to the rounding of the axes below: repeated corners (a
/// segment, a point) or collinear ones.
bool flat(const Vec3s (&e)[3]) {
  const int k = e[1].squaredNorm() >= e[2].squaredNorm() ? 1 : 2;  // the longer of the sides after the first
  const Vec3s& x = e[0].squaredNorm() >= e[k].squaredNorm() ? e[0] : e[k];
  const Vec3s& y = &x == &e[0] ? e[k] : e[0];
  return !(x.cross(y).squaredNorm() > kParallelSine2 * x.squaredNorm() * y.squaredNorm());
}

/// The separating-axis test of two triangles, one of them possibly flat (a segment or a point): the largest
/// separation along the axes, oriented from a to b (minus the depth when they overlap), and its unit axis.
/// Unless `all_axes`, it stops at the first axis that proves them apart, whose separation is then a lower
/// bound of their distance. An edge axis must beat the normals by a margin of rounding to be chosen, as the
/// steadier contact. Against a flat triangle the other's normal crossed with the flat one's sides is an
/// axis too: a segment parallel to the other's plane makes the difference flat, with sides facing along
/// those.
Scalar separatingAxes(const Vec3s (&a)[3], const Vec3s (&b)[3], Vec3s& axis, bool all_axes = false) {
  const Vec3s ea[3] = {a[1] - a[0], a[2] - a[1], a[0] - a[2]};
  const Vec3s eb[3] = {b[1] - b[0], b[2] - b[1], b[0] - b[2]};
  const Vec3s na = ea[0].cross(ea[1]), nb = eb[0].cross(eb[1]);
  Scalar scale = 0;
  for (int k = 0; k < 3; ++k) scale = std::max({scale, ea[k].squaredNorm(), eb[k].squaredNorm()});
  const Scalar margin = 1e-12 * std::sqrt(scale);
  Scalar best = -std::numeric_limits<Scalar>::infinity();
  bool best_is_edge = false;
  axis = Vec3s::UnitZ();
  // w = x × y: left out when nearly zero against |x| |y|. Returns true once the triangles are proved apart.
  auto test = [&](const Vec3s& x, const Vec3s& y, bool edge) {
    const Vec3s w = x.cross(y);
    const Scalar w2 = w.squaredNorm();
    if (!(w2 > kParallelSine2 * x.squaredNorm() * y.squaredNorm())) return false;
    const Vec3s u = w / std::sqrt(w2);
    Scalar lo_a, hi_a, lo_b, hi_b;
    interval(a, u, lo_a, hi_a);
    interval(b, u, lo_b, hi_b);
    const Scalar forward = lo_b - hi_a, backward = lo_a - hi_b;
    const Scalar s = std::max(forward, backward);
    if (s > best + (edge && !best_is_edge ? margin : 0)) {
      best = s;
      best_is_edge = edge;
      axis = forward >= backward ? u : Vec3s(-u);
    }
    return s > 0 && !all_axes;
  };
  if (test(ea[0], ea[1], false) || test(eb[0], eb[1], false)) return best;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (test(ea[i], eb[j], true)) return best;
  for (int k = 0; k < 3; ++k)
    if (test(na, ea[k], true) || test(nb, eb[k], true)) return best;
  const bool flat_a = flat(ea), flat_b = flat(eb);
  for (int k = 0; k < 3; ++k)
    if ((flat_a && test(nb, ea[k], true)) || (flat_b && test(na, eb[k], true))) return best;
  return best;
}

/// The longest side of a triangle.
Vec3s longestSide(const Vec3s (&v)[3]) {
  Vec3s e = v[1] - v[0];
  for (const Vec3s& f : {Vec3s(v[2] - v[1]), Vec3s(v[0] - v[2])})
    if (f.squaredNorm() > e.squaredNorm()) e = f;
  return e;
}

/// The normal of two flat triangles (points or segments) whose nearest points are `gap` apart: of the gap
/// and the gap cleared along either one's line or both, the direction that separates them most. A gap
/// between corners carries its rounding into its direction, which a long segment nearly across it turns
/// into a loss of separation; cleared along the segment, it keeps the separation to rounding. Touching
/// (no gap to speak of), any direction across both lines.
Vec3s flatNormal(const Vec3s (&a)[3], const Vec3s (&b)[3], const Vec3s& gap, bool has_gap) {
  const Vec3s la = longestSide(a), lb = longestSide(b);
  if (!has_gap) return commonNormal(la, lb);
  Vec3s lb_off = lb;
  removeAlong(lb_off, la);
  Vec3s candidates[4] = {gap, gap, gap, gap};
  removeAlong(candidates[1], la);
  removeAlong(candidates[2], lb);
  removeAlong(candidates[3], la);
  removeAlong(candidates[3], lb_off);
  Vec3s best = gap.normalized();
  Scalar most = -std::numeric_limits<Scalar>::infinity();
  for (const Vec3s& c : candidates) {
    if (!(c.squaredNorm() > 0)) continue;
    const Vec3s u = c.normalized();
    Scalar lo_a, hi_a, lo_b, hi_b;
    interval(a, u, lo_a, hi_a);
    interval(b, u, lo_b, hi_b);
    if (lo_b - hi_a > most) most = lo_b - hi_a, best = u;
  }
  return best;
}

/// The nearest points of two triangles that do not cross (apart or touching), over their features: each
/// edge against each edge, and each corner against the other triangle where it lies across that triangle's
/// face (a corner beside the face is nearest to one of the face's edges, which its own edges already
/// meet). Either triangle may be degenerate (an edge or a point, its corners repeated). p1 goes on a, p2 on b,
/// and their gap, cleared of rounding along the features it is orthogonal to, to `gap`.
Scalar featureDistance(const Vec3s (&a)[3], const Vec3s (&b)[3], Vec3s& p1, Vec3s& p2, Vec3s& gap) {
  const Vec3s ea[3] = {a[1] - a[0], a[2] - a[1], a[0] - a[2]};
  const Vec3s eb[3] = {b[1] - b[0], b[2] - b[1], b[0] - b[2]};
  const Scalar la[3] = {ea[0].squaredNorm(), ea[1].squaredNorm(), ea[2].squaredNorm()};
  const Scalar lb[3] = {eb[0].squaredNorm(), eb[1].squaredNorm(), eb[2].squaredNorm()};
  Scalar best = std::numeric_limits<Scalar>::infinity();
  int edge_a = 0, edge_b = 0;
  Scalar best_s = 0, best_t = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Scalar s, t;
      segmentParameters(a[i], ea[i], la[i], b[j], eb[j], lb[j], s, t);
      const Scalar d2 = (b[j] + eb[j] * t - a[i] - ea[i] * s).squaredNorm();
      if (d2 < best) {
        best = d2;
        edge_a = i;
        edge_b = j;
        best_s = s;
        best_t = t;
      }
    }
  p1 = a[edge_a] + ea[edge_a] * best_s;
  p2 = b[edge_b] + eb[edge_b] * best_t;
  gap = clearedGap(p1, p2, ea[edge_a], eb[edge_b], best_s, best_t);
  // A corner of one triangle across the other's face, nearer than every pair of edges.
  auto acrossFace = [&](const Vec3s (&face)[3], const Vec3s (&corners)[3], bool corners_first) {
    const Vec3s n = (face[1] - face[0]).cross(face[2] - face[0]);
    const Scalar n2 = n.squaredNorm();
    if (!(n2 > 0)) return;
    for (const Vec3s& p : corners) {
      const Scalar h = n.dot(p - face[0]);
      if (!(h * h < best * n2)) continue;
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k) inside = (face[(k + 1) % 3] - face[k]).cross(p - face[k]).dot(n) >= 0;
      if (!inside) continue;
      best = h * h / n2;
      const Vec3s to_face = n * (-h / n2);
      (corners_first ? p1 : p2) = p;
      (corners_first ? p2 : p1) = p + to_face;
      gap = corners_first ? to_face : Vec3s(-to_face);
    }
  };
  acrossFace(b, a, true);
  acrossFace(a, b, false);
  return std::sqrt(best);
}

}  // namespace

// Apart, the nearest features answer, once the plane across their gap is seen to separate the triangles
// (triangles that cross have features apart too); otherwise the separating axes tell an overlap from a
// touch, exactly. The normal is the gap's direction unless an axis separates them more: a small gap's
// direction is as far off as its rounding against its length, and where the nearest features lie in
// parallel planes (faces, or an edge along a face) tilting off their normal costs the separation that
// angle times the triangles' size, while the axis is exact.
void triangleTriangle(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                      const GJKSolver& solver, bool, Witness& out) {
  const TriangleP& t1 = static_cast<const TriangleP&>(s1);
  const TriangleP& t2 = static_cast<const TriangleP&>(s2);
  const Vec3s a[3] = {tf1.transform(t1.a), tf1.transform(t1.b), tf1.transform(t1.c)};
  const Vec3s b[3] = {tf2.transform(t2.a), tf2.transform(t2.b), tf2.transform(t2.c)};
  const Scalar r1 = t1.swept_sphere_radius, r2 = t2.swept_sphere_radius;
  if (solver.distance_upper_bound < std::numeric_limits<Scalar>::max()) {
    // A query that needs no distance beyond the solver's bound (a collision's margin): an axis that parts
    // the triangles by more answers, its gap a lower bound of their distance, as GJK's early stop gives;
    // the points are a's support along it and that point moved by the gap.
    Vec3s axis;
    const Scalar parted = separatingAxes(a, b, axis) - r1 - r2;
    if (parted > solver.distance_upper_bound) {
      int k = 0;
      for (int i = 1; i < 3; ++i)
        if (axis.dot(a[i]) > axis.dot(a[k])) k = i;
      out.distance = parted;
      out.normal = axis;
      out.p1 = a[k] + r1 * axis;
      out.p2 = out.p1 + parted * axis;
      return;
    }
  }
  Vec3s p1, p2, gap;
  const Scalar d = featureDistance(a, b, p1, p2, gap);
  const Scalar length = gap.norm();
  const Scalar rounding = roundoff({&a[0], &a[1], &a[2], &b[0], &b[1], &b[2]});
  Scalar along_gap = -std::numeric_limits<Scalar>::infinity();
  if (length > rounding) {
    out.normal = gap / length;
    Scalar lo_a, hi_a, lo_b, hi_b;
    interval(a, out.normal, lo_a, hi_a);
    interval(b, out.normal, lo_b, hi_b);
    along_gap = lo_b - hi_a;
  }
  const Vec3s ea[3] = {a[1] - a[0], a[2] - a[1], a[0] - a[2]};
  const Vec3s eb[3] = {b[1] - b[0], b[2] - b[1], b[0] - b[2]};
  if (flat(ea) && flat(eb)) {
    // Points and segments: their difference is flat, so they never overlap with depth. The nearest
    // features answer.
    out.normal = flatNormal(a, b, gap, length > rounding);
    out.distance = d - r1 - r2;
    out.p1 = p1 + r1 * out.normal;
    out.p2 = p2 - r2 * out.normal;
    return;
  }
  const bool apart = along_gap >= d - 16 * rounding;
  Vec3s axis;
  // Every axis is needed only to choose the normal: the gap's direction separates them less than their
  // distance, or they may cross.
  const bool choose = !apart || along_gap < d - rounding;
  const Scalar separation = choose ? separatingAxes(a, b, axis, true) : d;
  if (separation > 0) {
    if (choose && separation > along_gap) out.normal = axis;
    // Never below the axes' gap: the verdict stays that of the axes.
    out.distance = std::max(d, separation) - r1 - r2;
  } else {
    // b moved out by the depth along the axis no longer crosses a (the axis is at least as deep as the
    // least overlap), so its nearest points to a, moved back, are a pair of deepest points: they touch
    // where the axis is the exact direction of least overlap. Where a nearly as deep axis won (a face's
    // normal over an edge axis within the margin, a corner a hair beside a corner across a face), the
    // nearest points lie off the top features along the axis, and only they stay on both triangles.
    const Scalar depth = -separation;
    const Vec3s shift = depth * axis;
    const Vec3s moved[3] = {b[0] + shift, b[1] + shift, b[2] + shift};
    featureDistance(a, moved, p1, p2, gap);
    p2 -= shift;
    out.normal = axis;
    out.distance = -depth - r1 - r2;
  }
  out.p1 = p1 + r1 * out.normal;
  out.p2 = p2 - r2 * out.normal;
}

}  // namespace details
}  // namespace ostrel
