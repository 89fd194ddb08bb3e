// Witness points of GJK and EPA: the supports of the two shapes weighted as the final simplex or face
// holds the origin's projection, moved out by the radii that the cores leave out.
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

}  // namespace details
}  // namespace ostrel
