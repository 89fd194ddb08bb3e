// Witness points of GJK and EPA: the supports of the two shapes weighted as the final simplex or face
// holds the origin's projection, moved out by the radii that the cores leave out.
#include <algorithm>
#include <stdexcept>

#include "ostrel/narrowphase/gjk.hpp"

namespace ostrel {
namespace details {

void GJK::getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const {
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

void EPA::getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& n) const {
  w0 = face_lambda[0] * face_vertex[0].w0 + face_lambda[1] * face_vertex[1].w0 + face_lambda[2] * face_vertex[2].w0;
  w1 = face_lambda[0] * face_vertex[0].w1 + face_lambda[1] * face_vertex[1].w1 + face_lambda[2] * face_vertex[2].w1;
  n = normal;
  if (!shape.supportsIncludeRadii()) {
    w0 += shape.swept_sphere_radius[0] * n;
    w1 -= shape.swept_sphere_radius[1] * n;
  }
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
