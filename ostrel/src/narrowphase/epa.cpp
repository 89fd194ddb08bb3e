// EPA: the depth and direction of the penetration of two convex cores, from GJK's final simplex.
#include <algorithm>
#include <cmath>

#include "epa-polytope.hpp"
#include "gjk-simplex.hpp"
#include "ostrel/narrowphase/gjk.hpp"
#include "support-search.hpp"

namespace ostrel {
namespace details {

namespace {

/// The accuracy asked of the penetration normal, as the bound gap / clearance of the face's foot.
constexpr Scalar kNormalTolerance = 1e-7;
/// The most the coordinates' scale exceeds the size of the smaller shape by, for the stop test.
constexpr Scalar kScalePerSize = 64;
/// How many times the requested steps the expansion may take while its bound stays short of the lowest
/// support value by more than the tolerance.
constexpr std::size_t kUncertifiedSteps = 4;

/// Supports of the difference along chosen directions, with the warm starts carried from one to the next;
/// each direction's support value lowers `lowest` when it is lower.
struct SupportAlong {
  const MinkowskiDiff& shape;
  support_func_guess_t& hint;
  SupportPlane& lowest;
  SimplexVertex operator()(const Vec3s& n) const {
    SimplexVertex v;
    shape.support(n, v.w0, v.w1, hint);
    v.w = v.w0 - v.w1;
    const Scalar h = n.dot(v.w);
    if (h < lowest.h) {
      lowest.n = n;
      lowest.h = h;
    }
    return v;
  }
};

/// Whether GJK's tetrahedron is solid enough to start from: its volume not lost to rounding.
bool solidTetrahedron(const SimplexVertex* p) {
  const Scalar l = std::max({(p[1].w - p[0].w).norm(), (p[2].w - p[0].w).norm(), (p[3].w - p[0].w).norm()});
  const Scalar volume = (p[1].w - p[0].w).cross(p[2].w - p[0].w).dot(p[3].w - p[0].w);
  return std::abs(volume) > 1e-9 * l * l * l;
}

/// The points EPA starts from: GJK's tetrahedron when it is solid. Otherwise GJK stopped on a vertex, edge
/// or face through the origin, or on a flat tetrahedron, which holds the origin but no solid around it: its
/// vertices and the supports along both ways of three axes, the first the lowest plane's normal, the second
/// across the simplex's plane, are the start. Returns how many points `out` received (at most 10; widenStart adds up to 4).
int startPoints(const Simplex& s, const SupportAlong& support, SimplexVertex* out, bool with_simplex = true) {
  if (with_simplex && s.rank == 4 && solidTetrahedron(s.vertex)) {
    std::copy(s.vertex, s.vertex + 4, out);
    return 4;
  }
  int count = 0;
  if (with_simplex)
    for (int k = 0; k < s.rank; ++k) out[count++] = s.vertex[k];
  const Vec3s e1 = support.lowest.n;
  Vec3s e2 = e1.unitOrthogonal();
  if (s.rank >= 3) {
    Scalar scale2;
    const Vec3s across = projection::bestConditionedNormal(s.vertex[0].w, s.vertex[1].w, s.vertex[2].w, scale2);
    const Vec3s t = across - across.dot(e1) * e1;
    if (t.squaredNorm() > 1e-6 * across.squaredNorm()) e2 = t.normalized();
  }
  const Vec3s e3 = e1.cross(e2);
  for (const Vec3s& e : {e1, e2, e3}) {
    out[count++] = support(e);
    out[count++] = support(-e);
  }
  return count;
}

/// Points to add when the start points lie on a plane (normal `flat`) or a line although the difference need
/// not: a segment through the origin between opposite vertices of a symmetric body gives the same supports
/// along many axes. The supports along both ways of the plane's normal, or of two directions across the
/// line, are written from out[count]; returns the new count.
int widenStart(SimplexVertex* out, int count, const Vec3s& flat, const SupportAlong& support) {
  if (flat.squaredNorm() > 0) {
    out[count++] = support(flat);
    out[count++] = support(-flat);
    return count;
  }
  Vec3s line = Vec3s::Zero();
  for (int k = 1; k < count; ++k)
    if ((out[k].w - out[0].w).squaredNorm() > line.squaredNorm()) line = out[k].w - out[0].w;
  if (!(line.squaredNorm() > 0)) return count;
  const Vec3s u = line.unitOrthogonal(), v = line.normalized().cross(u);
  for (const Vec3s& e : {u, v}) {
    out[count++] = support(e);
    out[count++] = support(-e);
  }
  return count;
}

}  // namespace

EPA::Status EPA::evaluate(const GJK& gjk, const MinkowskiDiff& shape) {
  iterations = 0;
  depth = 0;
  normal = Vec3s(0, 0, 1);
  const Simplex& s = gjk.getSimplex();
  if (s.rank == 0) return status = Failed;
  support_func_guess_t hint = gjk.support_hint;
  SupportPlane lowest = gjk.getLowestPlane();
  const SupportAlong support{shape, hint, lowest};
  const Scalar scale = gjk.getScale();
  // Rounding of a plane test: products of coordinates of the size of the difference.
  const Scalar eps = 2e-15 * scale;
  // The stop test: the support along the nearest face's normal is no farther than the tolerance from the
  // face's plane. The tolerance is relative to the size of the smaller shape, and the coordinates' scale
  // (both shapes' extents and their offset) exceeds that by up to some forty times for long shapes.
  const Scalar tol = std::max(tolerance * scale / kScalePerSize, 4 * eps);

  SimplexVertex points[14];
  int count = lowest.h > tol ? startPoints(s, support, points) : 0;
  ExpandingPolytope polytope;
  bool solid = lowest.h > tol && polytope.start(points, count, eps, max_iterations);
  // GJK's simplex holds the origin to the rounding of its projection, which for a pair of long shapes
  // touching by a sliver (a flat disk's face flush with a long box's end, 1e-11 of the coordinates) leaves
  // it outside a face of the start by more than the tolerance. Such a start usually grows past it; where it
  // cannot (the support beyond that face on a line with two of its vertices) its faces bound nothing, and
  // the supports along three axes around the lowest plane's normal start instead.
  if (solid && polytope.nearest() >= 0 && polytope.face(polytope.nearest()).d < -tol) {
    const int outside = polytope.nearest();
    if (!polytope.expand(outside, support(polytope.face(outside).n))) {
      count = startPoints(s, support, points, false);
      solid = polytope.start(points, count, eps, max_iterations);
    }
  }
  if (!solid && lowest.h > tol) {
    count = widenStart(points, count, polytope.flatNormal(), support);
    solid = lowest.h > tol && polytope.start(points, count, eps, max_iterations);
  }
  if (!solid) {
    // The cores overlap by no more than the tolerance along some direction (GJK's or the start's), or their
    // difference is flat and holds the origin: they touch, along that direction or the plane's normal.
    const Vec3s flat = polytope.flatNormal();
    if (flat.squaredNorm() > 0) {
      support(flat);
      support(-flat);
    }
    // Near contact the lowest plane's normal is off by about the square root of its value over the
    // curvature; Newton steps on the support value bring it to the contact normal.
    if (!gjk.lowestPlaneIsRefined()) {
      SupportSample at;
      bool settled;
      lowestSupportNear(shape, lowest.n, hint, eps, at, settled);
      if (at.g < lowest.h) lowest = SupportPlane{at.n, at.g};
    }
    status = Degenerated;
    useDirection(shape, lowest, scale, tol, hint);
    return status;
  }

  int best = -1, last_best = -1;
  Scalar last_h = std::numeric_limits<Scalar>::infinity();
  // The face whose normal's support came nearest to its plane: where many faces are nearly as near (a
  // ring of directions of nearly equal bound), it lies nearer the deepest direction than the last one.
  SupportPlane tightest;
  Scalar tightest_gap = std::numeric_limits<Scalar>::infinity();
  status = Failed;
  // The requested steps, and more while the nearest face's bound stays short of the lowest support value
  // by more than the tolerance: where several directions are nearly as deep (a disk against a sliver
  // through its centre has two, almost opposite), the searches after the expansion only find the minimum
  // nearest to where they start, and the polytope must first have told the deeper one apart.
  const std::size_t budget = max_iterations * kUncertifiedSteps;
  for (; iterations < budget; ++iterations) {
    best = polytope.nearest();
    if (iterations >= max_iterations && !(best >= 0 && lowest.h - polytope.face(best).d > tol)) break;
    if (best < 0) break;
    // The polytope only grows, so its nearest face never comes nearer: when it does, rounding has folded a
    // face inwards (thin faces on the flat parts of the difference) and the faces from then on are not to be
    // trusted; the last nearest face stands.
    if (last_best >= 0 && polytope.face(best).d < polytope.face(last_best).d - tol) {
      best = last_best;
      status = AccuracyReached;
      break;
    }
    const EPAFace closest = polytope.face(best);
    const SimplexVertex w = support(closest.n);
    last_best = best;
    last_h = closest.n.dot(w.w);
    const Scalar gap = last_h - closest.d;
    if (gap < tightest_gap) {
      tightest_gap = gap;
      tightest = SupportPlane{closest.n, last_h};
    }
    if (gap <= tol && (gap <= 4 * eps || gap <= kNormalTolerance * polytope.footClearance(closest))) {
      status = Valid;
      break;
    }
    if (!polytope.expand(best, w)) {
      // Rounding keeps the polytope from growing any more: the nearest face stands.
      status = AccuracyReached;
      break;
    }
  }
  if (status == Failed) best = last_best;
  if (best < 0) {
    useDirection(shape, lowest, scale, tol, hint);
    return status;
  }
  // The answer: the lowest support value found, the nearest face's or an earlier direction's, brought to the
  // lowest nearby. The face's stands against one lower by no more than the tolerance: the normal is known
  // only to the square root of the support values' differences over the curvature, and the face that ended
  // the expansion has the best.
  const EPAFace f = polytope.face(best);
  const SimplexVertex v[3] = {polytope.vertex(f.v[0]), polytope.vertex(f.v[1]), polytope.vertex(f.v[2])};
  const SupportPlane face{f.n, last_h};
  const bool from_face = face.h <= lowest.h + tol;
  lowest = refine(shape, hint, from_face ? face : lowest, from_face ? v : nullptr, status == Valid, f.d, eps, tol);
  // Out of steps with the nearest face's bound at the depth but its support value far above it: the faces
  // are slivers along a crease of equally deep directions (a vertex just inside a cone's tip faces the
  // ring of its side's normals), whose long edges meet the crease at a slant that the supports along the
  // faces' normals only close as the square of the faces' width. The deepest direction lies across the
  // face's edges, where the search from an earlier direction does not look: search there too.
  if (!from_face && lowest.h - f.d > tol) {
    const SupportPlane across_face = refine(shape, hint, face, v, false, f.d, eps, tol);
    if (across_face.h < lowest.h) lowest = across_face;
  }
  // Still far above the bound: the searches started from directions whose support value is low, but the
  // deepest direction lies near the face that bounds the depth (a sliver whose normal is off), or, where
  // the nearest faces run round a ring of directions of nearly equal bound (a cone's tip at a thin box's
  // corner), near the face whose support came nearest its plane. Search from their normals too: the
  // ellipsoids in a small cap around each, then along the crease through the best.
  if (lowest.h - f.d > tol) {
    SupportSample low;
    lowestByEllipsoids(shape, f.n, 0.05, std::numeric_limits<Scalar>::infinity(), hint, low);
    if (low.g < lowest.h) lowest = SupportPlane{low.n, low.g};
    if (lowest.h - f.d > tol && tightest.n != f.n) {
      lowestByEllipsoids(shape, tightest.n, 0.05, std::numeric_limits<Scalar>::infinity(), hint, low);
      if (low.g < lowest.h) lowest = SupportPlane{low.n, low.g};
    }
    if (lowest.h - f.d > tol) {
      const SupportSample ring = lowestAlongCrease(shape, lowest.n, supportJump(shape, lowest.n, hint), hint);
      if (ring.g < lowest.h) lowest = SupportPlane{ring.n, ring.g};
    }
  }
  // The face's witnesses when it stands and its plane is certified (the support along its normal within the
  // tolerance).
  if (from_face && lowest.h == face.h && face.h - f.d <= tol && useFace(v, f.n, f.d, face.h, tol)) return status;
  useDirection(shape, lowest, scale, tol, hint);
  return status;
}

}  // namespace details
}  // namespace ostrel
