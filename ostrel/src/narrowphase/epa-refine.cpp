// EPA's last steps: the nearest face's normal brought to the deepest direction nearby, and the answer with
// its witness points.
#include <cmath>
#include <limits>

#include "epa-polytope.hpp"
#include "ostrel/narrowphase/gjk.hpp"
#include "support-search.hpp"

namespace ostrel {
namespace details {

SupportPlane EPA::refine(const MinkowskiDiff& shape, support_func_guess_t& hint, const SupportPlane& start,
                         const SimplexVertex* v, bool certified, Scalar lower, Scalar eps, Scalar tol) const {
  // On a curved part of the difference the face normal is off by about the square root of the face's gap
  // over the curvature: Newton steps on the support value bring it to the deepest direction nearby. Faces
  // that lie on the difference's boundary (flat parts, polytopes) are exact. Where EPA stopped short (out of
  // steps, or rounding kept it from growing) on a kink of the support value (an edge between a flat and a
  // curved part) or before the face's normal met its own accuracy (faces too thin to grow on a cylinder's
  // side), the directions across the face's edges and across the support set's own edge are searched by
  // golden sections. Only a lower
  // support value replaces the face's: the depth can only come nearer the truth.
  if (start.h - lower <= 4 * eps) return start;
  SupportSample at;
  bool settled;
  lowestSupportNear(shape, start.n, hint, eps, at, settled);
  if (!settled && v && at.g - lower > tol) {
    for (int k = 0; k < 3; ++k) {
      const SupportSample across = lowestAcross(shape, at.n, v[(k + 1) % 3].w - v[k].w, hint);
      if (across.g < at.g - eps) at = across;
    }
  }
  if (!settled && at.g - lower > tol) {
    // Still far above the polytope's bound: the deepest directions form a ridge or a ring that EPA's
    // faces close in on slowly (a cone's apex or rim against a face); the ellipsoid method follows the
    // support value's gradient on the sphere into it. Those cuts are exact only near a single minimum:
    // along a flat valley, where the value barely changes, one may cut the minimum away; restarts from the
    // lowest sample in smaller ellipses win it back while they gain more than the tolerance.
    Scalar radius = 0.5;
    for (int restart = 0; restart < 4 && at.g - lower > tol; ++restart, radius *= 0.1) {
      SupportSample low;
      lowestByEllipsoids(shape, at.n, radius, std::numeric_limits<Scalar>::infinity(), hint, low);
      if (!(low.g < at.g - tol)) break;
      at = low;
    }
  }
  if (!settled && at.g - lower > tol) {
    // A crease that the ellipsoids could not follow: a cone's ring of side normals, a small circle along
    // which the value barely changes when the other shape sits on the cone's axis. Searched along its
    // length, each point found across it.
    const SupportSample ring = lowestAlongCrease(shape, at.n, supportJump(shape, at.n, hint), hint);
    if (ring.g < at.g) at = ring;
  }
  if (!settled && !certified) {
    const SupportSample across = lowestAcross(shape, at.n, supportJump(shape, at.n, hint), hint);
    if (across.g < at.g) at = across;
  }
  SupportPlane best = start;
  if (at.g < start.h) {
    best.n = at.n;
    best.h = at.g;
  }
  return best;
}

void EPA::useDirection(const MinkowskiDiff& shape, const SupportPlane& plane, Scalar scale, Scalar tol,
                       support_func_guess_t& hint) {
  normal = plane.n;
  depth = plane.h;
  // Where the support pair along the normal lies along it (a smooth part of each shape), it is the
  // contact; where the shapes touch by flat parts the pair is any two vertices of them, and the contact
  // points are searched for.
  SimplexVertex& v = face_vertex[0];
  shape.support(plane.n, v.w0, v.w1, hint);
  v.w = v.w0 - v.w1;
  const Vec3s off = (v.w - plane.h * plane.n) / 2;
  if (off.norm() <= tol) {
    v.w0 -= off;
    v.w1 += off;
    v.w = v.w0 - v.w1;
  } else if (!crossingOfSegments(shape, plane.n, plane.h, tol, hint, v)) {
    witnessesAlong(shape, plane.n, -plane.h, scale, v);
  }
  // The unused vertices too: their weights are zero, and zero times a stale value need not be zero.
  face_vertex[1] = face_vertex[2] = v;
  face_lambda[0] = 1;
  face_lambda[1] = face_lambda[2] = 0;
}

bool EPA::useFace(const SimplexVertex* v, const Vec3s& n, Scalar d, Scalar h, Scalar tol) {
  Scalar l[3];
  barycentric(v[0].w, v[1].w, v[2].w, n, d * n, l);
  // Rounding puts a foot on an edge a little outside; farther out, the weights would leave the shapes.
  for (Scalar& x : l) {
    if (!(x >= -1e-9)) return false;
    x = std::max(x, Scalar(0));
  }
  const Scalar sum = l[0] + l[1] + l[2];
  for (Scalar& x : l) x /= sum;
  // The weights must give the foot back: on a face whose area is mostly rounding they give another point.
  if (!((l[0] * v[0].w + l[1] * v[1].w + l[2] * v[2].w - d * n).norm() <= tol)) return false;
  const Vec3s half = (h - d) / 2 * n;
  for (int k = 0; k < 3; ++k) {
    face_vertex[k] = v[k];
    face_vertex[k].w0 += half;
    face_vertex[k].w1 -= half;
    face_vertex[k].w = face_vertex[k].w0 - face_vertex[k].w1;
    face_lambda[k] = l[k];
  }
  normal = n;
  depth = h;
  return true;
}

}  // namespace details
}  // namespace ostrel
