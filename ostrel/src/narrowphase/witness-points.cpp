// Witness points of GJK and EPA: the supports of the two shapes weighted as the final simplex or face
// holds the origin's projection, moved out by the radii that the cores leave out, then put on the shapes.
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core-surface.hpp"
#include "ostrel/narrowphase/gjk.hpp"

namespace ostrel {
namespace details {

namespace {

/// The point of shape k's surface (its core grown by its radius) nearest to p, in the frame of shape 0.
/// `outward` (frame of shape 0) is the way to grow where p lies on the core's surface itself.
Vec3s nearestOnShape(const MinkowskiDiff& shape, int k, const Vec3s& p, const Vec3s& outward) {
  const Vec3s local = k == 0 ? p : Vec3s(shape.oR1.transpose() * (p - shape.ot1));
  Vec3s q;
  bool inside;
  if (!nearestCoreSurfacePoint(*shape.shape(k), local, q, inside) || !q.allFinite()) return p;
  const Scalar r = shape.swept_sphere_radius[k];
  if (r > 0) {
    const Vec3s off = local - q;
    const Scalar length = off.norm();
    if (length > 1e-6 * r)
      q += (inside ? -r : r) / length * off;
    else
      q += r * (k == 0 ? outward : Vec3s(shape.oR1.transpose() * outward));
  }
  return k == 0 ? q : Vec3s(shape.oR1 * q + shape.ot1);
}

}  // namespace

void placeWitnessesOnShapes(const MinkowskiDiff& shape, const Vec3s& n, Scalar d, Vec3s& w0, Vec3s& w1) {
  // A mix of support points lies inside a curved part, below its chord: the nearest surface points are
  // those of contact to second order in the mix's spread, and the rounding left in their offset, split
  // between them along the surfaces' common tangent, moves neither off its shape to first order.
  w0 = nearestOnShape(shape, 0, w0, n);
  w1 = nearestOnShape(shape, 1, w1, -n);
  const Vec3s e = (w1 - w0 - d * n) / 2;
  w0 += e;
  w1 -= e;
}

void GJK::getSupportWitnessesAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const {
  if (simplex.rank == 0) throw std::logic_error("GJK::getWitnessPointsAndNormal: GJK has not run.");
  w0.setZero();
  w1.setZero();
  for (int i = 0; i < simplex.rank; ++i) {
    w0 += simplex.lambda[i] * simplex.vertex[i].w0;
    w1 += simplex.lambda[i] * simplex.vertex[i].w1;
  }
  const Scalar rn = ray.norm();
  normal = rn > 0 ? Vec3s(-ray / rn) : Vec3s(0, 0, 1);
  if (!shape.supportsIncludeRadii()) {
    w0 += shape.swept_sphere_radius[0] * normal;
    w1 -= shape.swept_sphere_radius[1] * normal;
  }
}

void GJK::getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const {
  getSupportWitnessesAndNormal(shape, w0, w1, normal);
  // Stopped at the first overlap found (a verdict without depth), the points are only approximate anyway.
  const bool verdict_only = distance_lower_break > -std::numeric_limits<Scalar>::infinity();
  if (hasClosestPoints() && !verdict_only) placeWitnessesOnShapes(shape, normal, distance, w0, w1);
}

void EPA::getSupportWitnessesAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& n) const {
  w0 = face_lambda[0] * face_vertex[0].w0 + face_lambda[1] * face_vertex[1].w0 + face_lambda[2] * face_vertex[2].w0;
  w1 = face_lambda[0] * face_vertex[0].w1 + face_lambda[1] * face_vertex[1].w1 + face_lambda[2] * face_vertex[2].w1;
  n = normal;
  if (!shape.supportsIncludeRadii()) {
    w0 += shape.swept_sphere_radius[0] * n;
    w1 -= shape.swept_sphere_radius[1] * n;
  }
}

void EPA::getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& n) const {
  getSupportWitnessesAndNormal(shape, w0, w1, n);
  placeWitnessesOnShapes(shape, n, -(depth + shape.radiiLeftOut()), w0, w1);
}

void witnessesAlong(const MinkowskiDiff& shape, const Vec3s& n, Scalar gap, Scalar scale, SimplexVertex& out) {
  const Scalar shift = std::max(Scalar(0), 1e-6 * scale - gap);
  MinkowskiDiff moved = shape;
  moved.ot1 += shift * n;
  GJK gjk(64, 1e-10);
  gjk.resolve_stalls = false;
  gjk.evaluate(moved, -(gap + shift) * n);
  const Simplex& s = gjk.getSimplex();
  Vec3s q0 = Vec3s::Zero(), q1 = Vec3s::Zero();
  for (int i = 0; i < s.rank; ++i) {
    q0 += s.lambda[i] * s.vertex[i].w0;
    q1 += s.lambda[i] * s.vertex[i].w1;
  }
  q1 -= shift * n;
  const Vec3s e = (q1 - q0 - gap * n) / 2;
  out.w0 = q0 + e;
  out.w1 = q1 - e;
  out.w = out.w0 - out.w1;
}

}  // namespace details
}  // namespace ostrel
