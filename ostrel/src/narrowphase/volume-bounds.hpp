#pragma once
// Lower bounds of the distance between two placed volumes of a walk (tree.hpp's WorldBox): the collision walk
// prunes by the cheap separating-axis gap, the distance walk orders and prunes by a bound near the volumes'
// own distance.

#include <algorithm>
#include <cmath>
#include <limits>

#include "closest-points.hpp"
#include "ostrel/bv/obb.hpp"
#include "tree.hpp"

namespace ostrel {
namespace details {
// Private to the walk (one unit includes it): internal, so that the compiler may inline them where it sees fit.
namespace {

/// Radius of a box along a unit direction.
inline Scalar reach(const WorldBox& b, const Vec3s& n) { return (b.R.transpose() * n).cwiseAbs().dot(b.e); }

/// The interval that a volume's points cover along a unit direction: the narrowest that the box, the swept
/// rectangle and the hull of the points give, as each of them holds every point (the hull, when known, is
/// the points' own: it alone is the narrowest).
inline void span(const WorldBox& w, const Vec3s& u, Scalar& lo, Scalar& hi) {
  if (w.hull > 0) {
    lo = hi = u.dot(w.hp[0]);
    for (int k = 1; k < w.hull; ++k) {
      const Scalar x = u.dot(w.hp[k]);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    return;
  }
  const Scalar m = u.dot(w.c), r = reach(w, u);
  lo = m - r;
  hi = m + r;
  if (w.swept) {
    const Scalar ms = u.dot(w.sc);
    const Scalar rs = std::abs(u.dot(w.sR.col(0))) * w.sl[0] + std::abs(u.dot(w.sR.col(1))) * w.sl[1] + w.sr;
    lo = std::max(lo, ms - rs);
    hi = std::min(hi, ms + rs);
  }
}

/// Gap between two volumes along a unit direction u (from a towards b): a lower bound of their distance
/// whatever u is, and their distance itself along the direction of their nearest points.
inline Scalar gapAlong(const WorldBox& a, const WorldBox& b, const Vec3s& u) {
  Scalar lo_a, hi_a, lo_b, hi_b;
  span(a, u, lo_a, hi_a);
  span(b, u, lo_b, hi_b);
  return lo_b - hi_a;
}

/// Gap between two volumes along the line of their centres. Far apart, every separating axis of the two
/// boxes is at an angle to that line and bounds the distance only by its cosine; along the line itself the
/// gap misses the distance by the volumes' size squared over their distance.
inline Scalar centreLineGap(const WorldBox& a, const WorldBox& b) {
  Vec3s u = b.c - a.c;
  const Scalar length = u.norm();
  if (!(length > 0)) return -std::numeric_limits<Scalar>::infinity();
  u /= length;
  Scalar lo_a, hi_a, lo_b, hi_b;
  span(a, u, lo_a, hi_a);
  span(b, u, lo_b, hi_b);
  return std::max(lo_b - hi_a, lo_a - hi_b);
}

/// Signed distance from p to a volume, a lower bound of that to the points it holds: the larger of the
/// signed distances to the box and to the swept rectangle.
inline Scalar pointGap(const Vec3s& p, const WorldBox& b) {
  // Column by column, so that the walks that call it for every node keep it inlined.
  const Vec3s d = p - b.c;
  const Vec3s u(std::abs(b.R.col(0).dot(d)) - b.e[0], std::abs(b.R.col(1).dot(d)) - b.e[1],
                std::abs(b.R.col(2).dot(d)) - b.e[2]);
  Scalar gap = u.maxCoeff() > 0 ? u.cwiseMax(Vec3s::Zero()).norm() : u.maxCoeff();
  if (b.swept) {
    const Vec3s v = b.sR.transpose() * (p - b.sc);
    const Scalar dx = std::max(std::abs(v[0]) - b.sl[0], Scalar(0)), dy = std::max(std::abs(v[1]) - b.sl[1], Scalar(0));
    gap = std::max(gap, std::sqrt(dx * dx + dy * dy + v[2] * v[2]) - b.sr);
  }
  return gap;
}

/// Where separation tries the line of centres after the boxes' axes: never, only where the boxes are apart
/// (two boxes that overlap overlap along every line at least as much as along one of their separating
/// axes, so that only what else the volumes carry could make the line part them), or wherever the axes
/// leave the bound at most `enough`.
enum class CentreLine { Never, WhereApart, Always };

/// A lower bound of the signed distance between the two volumes (negative or zero when they may overlap).
/// Exact between a ball and a box or a swept rectangle; otherwise the larger of the boxes' separating-axis
/// gap and (as `centre_line` says) the gap along the line of centres. A walk prunes every pair beyond
/// `enough` and needs no more: the axis test stops at the first axis past it and the line is then not
/// tried, so that a pruned pair's bound may be below the larger of the two (it is the cheaper test, and
/// prunes most pairs alone). Boxes whose faces overlap deeper than `deep` get their faces' gap alone.
/// With kAxesOnly, bounded boxes get the fifteen axes and nothing more, `centre_line` and `deep` not even
/// looked at: for two trees' nodes, whose walk pays for every test on its hottest path.
template <bool kAxesOnly = false>
inline Scalar separation(const WorldBox& a, const WorldBox& b,
                         Scalar enough = std::numeric_limits<Scalar>::infinity(),
                         CentreLine centre_line = CentreLine::Always,
                         Scalar deep = -std::numeric_limits<Scalar>::infinity()) {
  if (a.kind != WorldBox::Bounded && b.kind != WorldBox::Bounded) return -std::numeric_limits<Scalar>::infinity();
  if (a.kind != WorldBox::Bounded) return separation<kAxesOnly>(b, a, enough, centre_line, deep);
  if (b.kind == WorldBox::HalfspaceBoundary) return b.n.dot(a.c) - reach(a, b.n) - b.d - b.e[0];
  if (b.kind == WorldBox::PlaneBoundary) return std::abs(b.n.dot(a.c) - b.d) - reach(a, b.n) - b.e[0];
  if (a.isBall()) return pointGap(a.sc, b) - a.sr;
  if (b.isBall()) return pointGap(b.sc, a) - b.sr;
  const Matrix3s B = a.R.transpose() * b.R;
  const Vec3s d = b.c - a.c;
  const Vec3s T(a.R.col(0).dot(d), a.R.col(1).dot(d), a.R.col(2).dot(d));
  if constexpr (kAxesOnly) return obbSeparation(B, T, a.e, b.e, enough);
  const Scalar boxes = obbSeparation(B, T, a.e, b.e, enough, deep);
  if (centre_line == CentreLine::Never || boxes > enough || !(boxes > deep) ||
      (centre_line == CentreLine::WhereApart && !(boxes > 0)))
    return boxes;
  return std::max(boxes, centreLineGap(a, b));
}

/// The gap between two volumes along a unit direction u, whichever way they lie along it.
inline Scalar gapEitherWay(const WorldBox& a, const WorldBox& b, const Vec3s& u) {
  Scalar lo_a, hi_a, lo_b, hi_b;
  span(a, u, lo_a, hi_a);
  span(b, u, lo_b, hi_b);
  return std::max(lo_b - hi_a, lo_a - hi_b);
}

/// Whether a carries a triangle and b is a plain box (no swept rectangle, no points of its own): the pair
/// whose separating axes give its depth exactly.
inline bool triangleAgainstBox(const WorldBox& a, const WorldBox& b) {
  return a.kind == WorldBox::Bounded && b.kind == WorldBox::Bounded && a.hull == 3 && b.hull == 0 && !b.swept;
}

/// triangleGap's bound for a triangle (its corners t) against a plain box, in the box's frame, where the
/// box's axes are the unit vectors and the cross products of the triangle's edges with them are the edges'
/// coordinates swapped: the same axes at a fraction of the cost.
inline Scalar triangleBoxGap(const Vec3s* t, const WorldBox& box, Scalar enough) {
  Vec3s v[3];
  for (int k = 0; k < 3; ++k) v[k] = box.R.transpose() * (t[k] - box.c);
  const Vec3s& e = box.e;
  const Vec3s lo = v[0].cwiseMin(v[1]).cwiseMin(v[2]), hi = v[0].cwiseMax(v[1]).cwiseMax(v[2]);
  Scalar gap = std::max((lo - e).maxCoeff(), (-e - hi).maxCoeff());
  // The gap g along an axis u of squared length `length2`, from the triangle's coordinates x0, x1, x2 and
  // the box's reach r along it: it raises the bound only where g / |u| passes it, which the squares tell,
  // so that the root and the division are taken only for the axes that raise it (few).
  auto raise = [&](Scalar x0, Scalar x1, Scalar x2, Scalar r, Scalar length2) {
    if (!(length2 > 0)) return;
    const Scalar g = std::max(std::min({x0, x1, x2}) - r, -r - std::max({x0, x1, x2}));
    const Scalar bar = gap * gap * length2;
    if (gap >= 0 ? g > 0 && g * g > bar : g >= 0 || g * g < bar) gap = std::max(gap, g / std::sqrt(length2));
  };
  const Vec3s f[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
  const Vec3s n = f[0].cross(f[1]);
  raise(n.dot(v[0]), n.dot(v[1]), n.dot(v[2]), n.cwiseAbs().dot(e), n.squaredNorm());
  for (int j = 0; j < 3 && !(gap > enough); ++j)
    for (int i = 0; i < 3; ++i) {
      // The box's axis i crossed with the edge: -f[j][i2] and f[j][i1] in the coordinates i1 and i2.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      const Scalar u1 = -f[j][i2], u2 = f[j][i1];
      raise(u1 * v[0][i1] + u2 * v[0][i2], u1 * v[1][i1] + u2 * v[1][i2], u1 * v[2][i1] + u2 * v[2][i2],
            e[i1] * std::abs(u1) + e[i2] * std::abs(u2), u1 * u1 + u2 * u2);
    }
  return gap;
}

/// Whether a volume's swept rectangle has no width: its points lie within `sr` of a segment (a capsule's
/// own volume is its core segment grown so).
inline bool sweptSegment(const WorldBox& w) { return w.swept && w.sl[1] == 0 && w.sl[0] > 0; }

/// The distance between the segment [p0, p1] and the triangle of corners c, zero where they meet. The
/// nearest points of two such pieces apart can be taken with one of them at an end of the segment over the
/// face, or both on edges: the least of the ends' heights over the face (where their foot lies within it)
/// and the segment's distances to the edges, unless the segment passes through the face. A triangle with no
/// face (repeated or collinear corners) is its edges.
inline Scalar segmentTriangleDistance(const Vec3s& p0, const Vec3s& p1, const Vec3s* c) {
  constexpr int n = 3;
  const Vec3s normal = (c[1] - c[0]).cross(c[2] - c[0]);
  // Each edge, and its normal in the plane towards the face: x is within the face where on the inner side
  // of every edge.
  Vec3s edge[n], inward[n];
  for (int k = 0; k < n; ++k) {
    edge[k] = c[(k + 1) % n] - c[k];
    inward[k] = normal.cross(edge[k]);
  }
  const Vec3s d = p1 - p0;
  const Scalar h0 = normal.dot(p0 - c[0]), h1 = normal.dot(p1 - c[0]);
  // Each end's side of each edge's line (the inner side not negative).
  Scalar w0[n], w1[n];
  for (int k = 0; k < n; ++k) {
    w0[k] = inward[k].dot(p0 - c[k]);
    w1[k] = inward[k].dot(p1 - c[k]);
  }
  if ((h0 <= 0) != (h1 <= 0)) {
    // Where it passes the plane, p0 + d h0 / (h0 - h1), within the face: its side of edge k is
    // (w1 h0 - w0 h1) / (h0 - h1), the denominator multiplied out (no division).
    const Scalar sign = h0 > h1 ? 1 : -1;
    bool within = true;
    for (int k = 0; k < n; ++k) within = within && (w1[k] * h0 - w0[k] * h1) * sign >= 0;
    if (within) return 0;
  }
  // Which ends lie on the outer side of each edge's line. An edge holds no point nearer than the others
  // unless some point of the segment does (its line then parts the segment's foot from the face), and
  // the segment's feet lie between its ends'. Both ends over the face (on one side of it): so is the
  // whole segment, the nearer end nearest.
  bool out0[n], out1[n], over0 = true, over1 = true;
  for (int k = 0; k < n; ++k) {
    out0[k] = w0[k] < 0;
    out1[k] = w1[k] < 0;
    over0 = over0 && !out0[k];
    over1 = over1 && !out1[k];
  }
  Scalar d2 = std::numeric_limits<Scalar>::infinity();
  const Scalar n2 = normal.squaredNorm();
  if (n2 > 0) {
    if (over0) d2 = h0 * h0 / n2;
    if (over1) d2 = std::min(d2, h1 * h1 / n2);
    if (over0 && over1) return std::sqrt(d2);
  }
  const Scalar length2 = d.squaredNorm();
  for (int k = 0; k < n; ++k) {
    if (n2 > 0 && !out0[k] && !out1[k]) continue;
    Scalar s, t;
    segmentParameters(p0, d, length2, c[k], edge[k], edge[k].squaredNorm(), s, t);
    d2 = std::min(d2, (c[k] + edge[k] * t - p0 - d * s).squaredNorm());
  }
  return std::sqrt(d2);
}

/// The distance between the segment [p0, p1] and the rectangle of centre c, axes R (its plane the first
/// two's) and half sides l0, l1, zero where they meet: segmentTriangleDistance's cases, in the rectangle's
/// own frame, where it is the points (x, y, 0) with |x| <= l0 and |y| <= l1, so that its face, its edges'
/// lines and their sides are the coordinates themselves (no cross products, as a triangle's need). Where the
/// segment's box in that frame lies farther than `enough` from the rectangle, that gap is the answer (a
/// lower bound of the distance, found without the edges).
inline Scalar segmentRectangleDistance(const Vec3s& p0, const Vec3s& p1, const Vec3s& c, const Matrix3s& R,
                                       Scalar l0, Scalar l1,
                                       Scalar enough = std::numeric_limits<Scalar>::infinity()) {
  const Vec3s a = R.transpose() * (p0 - c), b = R.transpose() * (p1 - c);
  const Vec3s lo = a.cwiseMin(b), hi = a.cwiseMax(b);
  const Scalar gx = std::max({Scalar(0), lo[0] - l0, -l0 - hi[0]}), gy = std::max({Scalar(0), lo[1] - l1, -l1 - hi[1]}),
               gz = std::max({Scalar(0), lo[2], -hi[2]});
  const Scalar box2 = gx * gx + gy * gy + gz * gz;
  if (enough >= 0 && box2 > enough * enough) return std::sqrt(box2);
  const Vec3s d = b - a;
  auto over = [&](Scalar x, Scalar y) { return std::abs(x) <= l0 && std::abs(y) <= l1; };
  if ((a[2] <= 0) != (b[2] <= 0)) {
    // Where it passes the plane, a + d a2 / (a2 - b2), within the face (the fraction's denominator
    // multiplied out: no division).
    const Scalar rise = a[2] - b[2], span = std::abs(rise);
    if (std::abs(a[0] * rise + d[0] * a[2]) <= l0 * span && std::abs(a[1] * rise + d[1] * a[2]) <= l1 * span) return 0;
  }
  const bool over_a = over(a[0], a[1]), over_b = over(b[0], b[1]);
  Scalar d2 = std::numeric_limits<Scalar>::infinity();
  if (over_a) d2 = a[2] * a[2];
  if (over_b) d2 = std::min(d2, b[2] * b[2]);
  if (over_a && over_b) return std::sqrt(d2);
  // The edges whose outer side holds an end: x = ±l0 (along y) and y = ±l1 (along x). The edge where
  // coordinate i is x and the other, j, runs over [-l, l]: the segment's point nearest the edge's line (the
  // nearest in the plane of i and z, where the line is a point), its foot clamped to the edge, and where it
  // was, the segment's point nearest that end (one division where the general segments' take three).
  // Inlined: called, the edges' divisions wait on one another (a capsule within a mesh's margin: 12.4 against
  // 11.7 us).
  const Scalar length2 = d.squaredNorm(), inverse2 = length2 > 0 ? 1 / length2 : Scalar(0);
  auto edge = [&](int i, Scalar x, Scalar l) __attribute__((always_inline)) {
    const int j = 1 - i;
    const Scalar across = d[i] * d[i] + d[2] * d[2];
    Scalar s = across > 0 ? std::clamp(-(d[i] * (a[i] - x) + d[2] * a[2]) / across, Scalar(0), Scalar(1)) : Scalar(0);
    Vec3s q;
    q[i] = x;
    q[j] = a[j] + s * d[j];
    q[2] = 0;
    if (std::abs(q[j]) > l) {
      q[j] = std::copysign(l, q[j]);
      s = std::clamp((q - a).dot(d) * inverse2, Scalar(0), Scalar(1));
    }
    d2 = std::min(d2, (a + d * s - q).squaredNorm());
  };
  if (a[0] > l0 || b[0] > l0) edge(0, l0, l1);
  if (a[0] < -l0 || b[0] < -l0) edge(0, -l0, l1);
  if (a[1] > l1 || b[1] > l1) edge(1, l1, l0);
  if (a[1] < -l1 || b[1] < -l1) edge(1, -l1, l0);
  return std::sqrt(d2);
}

/// The distance between a swept segment's points (w) and a volume's (v: a leaf's triangle, else its swept
/// rectangle) less their radii, where the segment and the triangle or rectangle do not meet: for a triangle
/// their signed distance itself (the grown segment's distance is its core's less the radius); a rectangle
/// farther than `enough` may get its box's gap instead (a bound enough to prune it). Minus infinity where
/// they meet or v has neither.
inline Scalar sweptSegmentGap(const WorldBox& w, const WorldBox& v,
                              Scalar enough = std::numeric_limits<Scalar>::infinity()) {
  const Vec3s half = w.sR.col(0) * w.sl[0];
  Scalar core = 0, radius = w.sr;
  if (v.hull == 3) {
    core = segmentTriangleDistance(w.sc - half, w.sc + half, v.hp);
  } else if (v.hull == 0 && v.swept) {
    core = segmentRectangleDistance(w.sc - half, w.sc + half, v.sc, v.sR, v.sl[0], v.sl[1], enough + w.sr + v.sr);
    radius += v.sr;
  }
  return core > 0 ? core - radius : -std::numeric_limits<Scalar>::infinity();
}

/// A lower bound of the signed distance between two volumes of which one or both carry a leaf's triangle,
/// meant for volumes that overlap, where the boxes' own axes bound the triangle's overlap loosely: the
/// largest gap along the separating axes of the triangle and the other's triangle or box (the triangles'
/// normals, a box's axes, and the cross products of the triangles' edges with the other's edges or axes).
/// The overlap of two sets is at least their depth along any direction, and for a triangle against a box or
/// a triangle these axes hold the direction of least overlap: the bound is then their signed distance
/// itself, so that the deepest pair comes out of the front first and the others need no depth of their own.
/// The cross products are not tried once the bound passes `enough`. Minus infinity where neither carries a
/// triangle or a volume is unbounded.
inline Scalar triangleGap(const WorldBox& a, const WorldBox& b,
                          Scalar enough = std::numeric_limits<Scalar>::infinity()) {
  Scalar gap = -std::numeric_limits<Scalar>::infinity();
  if (a.kind != WorldBox::Bounded || b.kind != WorldBox::Bounded || (a.hull != 3 && b.hull != 3)) return gap;
  if (triangleAgainstBox(a, b)) return triangleBoxGap(a.hp, b, enough);
  if (triangleAgainstBox(b, a)) return triangleBoxGap(b.hp, a, enough);
  auto along = [&](const Vec3s& u) {
    const Scalar length = u.norm();
    if (length > 0) gap = std::max(gap, gapEitherWay(a, b, u / length));
  };
  // The edges of each volume: a triangle's three, or a box's axes.
  Vec3s edges[2][3];
  const WorldBox* sides[2] = {&a, &b};
  for (int s = 0; s < 2; ++s) {
    const WorldBox& w = *sides[s];
    for (int k = 0; k < 3; ++k) edges[s][k] = w.hull == 3 ? Vec3s(w.hp[(k + 1) % 3] - w.hp[k]) : Vec3s(w.R.col(k));
    if (w.hull == 3) {
      along(edges[s][0].cross(edges[s][1]));
    } else {
      for (int k = 0; k < 3; ++k) along(edges[s][k]);
    }
  }
  for (int i = 0; i < 3 && !(gap > enough); ++i)
    for (int j = 0; j < 3 && !(gap > enough); ++j) along(edges[0][i].cross(edges[1][j]));
  return gap;
}

/// triangleGap's bound for two triangles (corners p and q): the largest gap along their normals and the
/// cross products of their edges, taken with the points relative to one corner, and each root only where
/// the squares show that the axis raises the bound (few do). Edges within a hair of parallel give no axis:
/// their product's rounding could claim a gap that is not there.
inline Scalar triangleTriangleGap(const Vec3s* p, const Vec3s* q, Scalar enough) {
  const Vec3s P[3] = {Vec3s::Zero(), p[1] - p[0], p[2] - p[0]};
  const Vec3s Q[3] = {q[0] - p[0], q[1] - p[0], q[2] - p[0]};
  const Vec3s ep[3] = {P[1], P[2] - P[1], -P[2]}, eq[3] = {Q[1] - Q[0], Q[2] - Q[1], Q[0] - Q[2]};
  Scalar gap = -std::numeric_limits<Scalar>::infinity();
  auto raise = [&](const Vec3s& u, Scalar scale2) {
    const Scalar length2 = u.squaredNorm();
    if (!(length2 > 1e-24 * scale2)) return;
    const Scalar a0 = u.dot(P[1]), a1 = u.dot(P[2]), b0 = u.dot(Q[0]), b1 = u.dot(Q[1]), b2 = u.dot(Q[2]);
    const Scalar g = std::max(std::min({b0, b1, b2}) - std::max({Scalar(0), a0, a1}),
                              std::min({Scalar(0), a0, a1}) - std::max({b0, b1, b2}));
    const Scalar bar = gap * gap * length2;
    if (gap >= 0 ? g > 0 && g * g > bar : g >= 0 || g * g < bar) gap = std::max(gap, g / std::sqrt(length2));
  };
  Scalar lp[3], lq[3];
  for (int k = 0; k < 3; ++k) {
    lp[k] = ep[k].squaredNorm();
    lq[k] = eq[k].squaredNorm();
  }
  raise(ep[0].cross(ep[1]), lp[0] * lp[1]);
  raise(eq[0].cross(eq[1]), lq[0] * lq[1]);
  for (int i = 0; i < 3 && !(gap > enough); ++i)
    for (int j = 0; j < 3; ++j) raise(ep[i].cross(eq[j]), lp[i] * lq[j]);
  return gap;
}

/// triangleGap for a pair of a walk between two meshes, where the leaves' corners (pa, pb: ha and hb of them,
/// none for an inner node) are given apart from the boxes: a triangle against a triangle or against the other's
/// box by the axes of the two (the box's alone, not its swept rectangle: looser by little, at a fraction of
/// the cost), other pieces as triangleGap takes them.
inline Scalar leafPairGap(const WorldBox& a, const Vec3s* pa, int ha, const WorldBox& b, const Vec3s* pb, int hb,
                          Scalar enough) {
  if (a.kind == WorldBox::Bounded && b.kind == WorldBox::Bounded) {
    if (ha == 3 && hb == 3) return triangleTriangleGap(pa, pb, enough);
    if (ha == 3 && hb == 0) return triangleBoxGap(pa, b, enough);
    if (hb == 3 && ha == 0) return triangleBoxGap(pb, a, enough);
  }
  WorldBox x = a, y = b;
  if (ha > 0) {
    x.hull = ha;
    x.hp = pa;
  }
  if (hb > 0) {
    y.hull = hb;
    y.hp = pb;
  }
  return triangleGap(x, y, enough);
}

/// The square of half the largest size of the pieces a volume of a mesh may hold (each a triangle or a
/// point within it): of its triangle's longest edge, none for a point, else of its box's half diagonal.
inline Scalar pieceReach(const WorldBox& w) {
  if (w.hull == 3)
    return std::max({(w.hp[1] - w.hp[0]).squaredNorm(), (w.hp[2] - w.hp[1]).squaredNorm(),
                     (w.hp[0] - w.hp[2]).squaredNorm()}) / 4;
  if (w.hull > 0) return 0;
  return w.e.squaredNorm();
}

/// The point of a volume nearest to p, taken on its tightest part: the hull of its points when known, else
/// its swept rectangle, else its box. Only a direction is made of it, so that it needs to be near, not exact.
inline Vec3s nearestPoint(const WorldBox& w, const Vec3s& p) {
  if (w.hull == 3) {
    TriangleFeature feature;
    return closestOnTriangle(p, w.hp[0], w.hp[1], w.hp[2], feature);
  }
  if (w.hull > 0) return w.hp[0];
  if (w.swept) {
    const Vec3s v = w.sR.transpose() * (p - w.sc);
    const Vec3s on = w.sc + w.sR.col(0) * std::clamp(v[0], -w.sl[0], w.sl[0]) +
                     w.sR.col(1) * std::clamp(v[1], -w.sl[1], w.sl[1]);
    const Vec3s off = p - on;
    const Scalar length = off.norm();
    return length > w.sr ? Vec3s(on + off * (w.sr / length)) : p;
  }
  const Vec3s v = w.R.transpose() * (p - w.c);
  return w.c + w.R * v.cwiseMax(-w.e).cwiseMin(w.e);
}

/// A lower bound of the signed distance between the two volumes for the distance walk, near the distance
/// between the volumes themselves: the gap along the line from a's point nearest to b's point nearest to a's
/// centre (the gap along any line is a bound; along this one it misses the distance by little, as far apart
/// the line is near that of the nearest points, and a leaf's own triangle is used rather than its box). The
/// line of centres would miss it by the volumes' size squared over their distance, which leaves a patch of
/// a large mesh, the larger the farther, within the bound of its nearest point; a second projection tightens
/// the bound too little to pay for itself. Volumes that seem to overlap get the separating-axis gap, which
/// may still part them; `enough` is passed on to it. A ball's bound is exact: to the box and the swept
/// rectangle as in the collision walk, and to a leaf's own points.
inline Scalar distanceBound(const WorldBox& a, const WorldBox& b,
                            Scalar enough = std::numeric_limits<Scalar>::infinity()) {
  if (a.kind != WorldBox::Bounded || b.kind != WorldBox::Bounded) return separation(a, b, enough);
  if (a.isBall() || b.isBall()) {
    const WorldBox& ball = a.isBall() ? a : b;
    const WorldBox& other = a.isBall() ? b : a;
    const Scalar bound = separation(a, b, enough);
    if (other.hull == 0 || bound > enough) return bound;
    return std::max(bound, (nearestPoint(other, ball.sc) - ball.sc).norm() - ball.sr);
  }
  const Vec3s q = nearestPoint(b, a.c);
  const Vec3s u = q - nearestPoint(a, q);
  const Scalar length = u.norm();
  const Scalar bound = length > 0 ? gapAlong(a, b, u / length) : -std::numeric_limits<Scalar>::infinity();
  if (bound > 0) return bound;
  return std::max(bound, separation(a, b, enough));
}

}  // namespace
}  // namespace details
}  // namespace ostrel
