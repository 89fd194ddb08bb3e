// EPA's last step: the nearest face's normal brought to the deepest direction nearby.
#include "ostrel/narrowphase/gjk.hpp"
#include "support-search.hpp"

namespace ostrel {
namespace details {

void EPA::refine(const MinkowskiDiff& shape, support_func_guess_t& hint, Scalar lower, Scalar eps, Scalar tol) {
  // On a curved part of the difference the face normal is off by about the square root of the face's gap
  // over the curvature: Newton steps on the support value bring it to the deepest direction nearby. Faces
  // that lie on the difference's boundary (flat parts, polytopes) are exact and keep their witnesses.
  // Where EPA stopped short (out of steps, or rounding kept it from growing) on a kink of the support
  // value (an edge between a flat and a curved part), the directions across the face's edges are searched
  // by golden sections. The answer is then the lowest support value found: a depth that leaves the pair
  // touching or just apart when moved by it, never still overlapping.
  SimplexVertex v;
  shape.support(normal, v.w0, v.w1, hint);
  if (normal.dot(v.w0 - v.w1) - lower <= 4 * eps) return;
  SupportSample at;
  bool settled;
  const bool improved = lowestSupportNear(shape, normal, hint, eps, at, settled);
  if (!settled && at.g - lower > tol) {
    for (int k = 0; k < 3; ++k) {
      const SupportSample across =
          lowestAcross(shape, at.n, face_vertex[(k + 1) % 3].w - face_vertex[k].w, hint);
      if (across.g < at.g - eps) at = across;
    }
    useSupport(at.n, at.v, at.g);
    return;
  }
  if (improved) useSupport(at.n, at.v, at.g);
}

void EPA::useSupport(const Vec3s& n, const SimplexVertex& v, Scalar h) {
  // The depth and normal of the direction found, and witnesses from its support pair moved half each
  // along the tangent so that they differ by exactly the depth along the normal.
  normal = n;
  depth = std::max(Scalar(0), h);
  const Vec3s half_tangent = (v.w - h * n) / 2;
  face_vertex[0] = v;
  face_vertex[0].w0 -= half_tangent;
  face_vertex[0].w1 += half_tangent;
  face_vertex[0].w = face_vertex[0].w0 - face_vertex[0].w1;
  face_lambda[0] = 1;
  face_lambda[1] = face_lambda[2] = 0;
}

}  // namespace details
}  // namespace ostrel
