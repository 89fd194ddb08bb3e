// GJK's verdict between smooth cores near contact: where the support value is smooth, Newton's steps on it
// find the contact's normal in a few supports, where the descent would halve its simplex around the contact
// a dozen times or more.
#include <algorithm>
#include <cmath>

#include "gjk-simplex.hpp"
#include "ostrel/narrowphase/gjk.hpp"

namespace ostrel {
namespace details {

namespace {

/// A support pair of the difference along the unit direction n0 + u0·e1 + u1·e2 (normalised): its value
/// g = n·w and g's gradient in u, the part of w across n over |m|.
struct Sample {
  Vec3s n;
  SimplexVertex v;
  Scalar g;
  Eigen::Vector2d gradient;
};

}  // namespace

bool GJK::smoothCores(const MinkowskiDiff& shape) {
  return shape.supportFunction(0) == &supportEllipsoid && shape.supportFunction(1) == &supportEllipsoid;
}

bool GJK::settleVerdict(const MinkowskiDiff& shape, Scalar rn, Scalar radii) {
  // From the lowest plane met, which the descent's supports leave nearer to the contact's normal than the
  // ray's direction.
  const Vec3s n0 = lowest.n, e1 = n0.unitOrthogonal(), e2 = n0.cross(e1);
  auto support = [&](const Vec3s& n, SimplexVertex& v) {
    shape.supportWith<&supportEllipsoid, &supportEllipsoid>(n, v.w0, v.w1, support_hint);
    v.w = v.w0 - v.w1;
    keepLowest(-n, 1, -n.dot(v.w));
  };
  auto sample = [&](const Eigen::Vector2d& u) {
    Sample s;
    const Vec3s m = n0 + u[0] * e1 + u[1] * e2;
    const Scalar len = m.norm();
    s.n = m / len;
    support(s.n, s.v);
    s.g = s.n.dot(s.v.w);
    const Vec3s t = s.v.w - s.g * s.n;
    s.gradient = Eigen::Vector2d(e1.dot(t), e2.dot(t)) / len;
    return s;
  };
  // The support value's Hessian in u is the difference's tensor of curvature radii, from differences of
  // the gradients: found again after each step longer than a hundredth of a radian, kept over the shorter
  // ones, where it changes little.
  Eigen::Vector2d u = Eigen::Vector2d::Zero();
  Sample at = sample(u);
  ++iterations;
  Eigen::Matrix2d H, H_inverse;
  auto curvature = [&]() {
    const Scalar d = std::min(Scalar(1e-2), std::max(Scalar(1e-6), at.gradient.norm() / scale));
    const Sample a = sample(u + Eigen::Vector2d(d, 0)), b = sample(u + Eigen::Vector2d(0, d));
    ++iterations;
    H.col(0) = (a.gradient - at.gradient) / d;
    H.col(1) = (b.gradient - at.gradient) / d;
    H = (H + H.transpose()).eval() / 2;
    H_inverse = H.inverse();
    return H.determinant() > 0 && H.trace() > 0;
  };
  const bool convex = curvature();
  if (beyondEarlyBreak(radii)) {
    status = NoCollisionEarlyStopped;
    return true;
  }
  if (!convex) return false;
  bool settled = false;
  for (int step = 0; step < 8; ++step) {
    Eigen::Vector2d du = -H_inverse * at.gradient;
    // Settled once the decrease left is a hundredth of the value: the direction is then off the deepest by
    // a tenth of the spread of the supports that bring the descent past an overlap.
    if (!(-at.gradient.dot(du) / 2 > 1e-2 * std::abs(at.g))) {
      settled = true;
      break;
    }
    bool moved = false;
    for (int halving = 0; halving < 3 && !moved; ++halving, du /= 2) {
      const Sample next = sample(u + du);
      ++iterations;
      if (beyondEarlyBreak(radii)) {
        status = NoCollisionEarlyStopped;
        return true;
      }
      if (next.g < at.g) {
        u += du;
        at = next;
        moved = true;
      }
    }
    if (!moved) break;
    if (du.norm() > 1e-2 && !curvature()) return false;
    if (beyondEarlyBreak(radii)) {
      status = NoCollisionEarlyStopped;
      return true;
    }
  }
  // The cores overlap by h along n, their difference's boundary the nearest to the origin there. Supports
  // tilted from n by t lie around the deepest point, below its tangent plane by about uᵀHu/2: at a drop of
  // at most half the depth the three make a triangle past the origin, which the next support, on the far
  // side, closes to a tetrahedron that holds it.
  const Scalar h = at.g;
  if (!settled || !(h > 1e-9 * scale)) return false;
  static const Scalar kCos[3] = {1, -0.5, -0.5}, kSin[3] = {0, 0.8660254037844386, -0.8660254037844386};
  const Vec3s f1 = at.n.unitOrthogonal(), f2 = at.n.cross(f1);
  const Scalar tilt = std::sqrt(h / H.trace());
  Simplex around;
  around.rank = 3;
  for (int k = 0; k < 3; ++k) {
    const Vec3s n = (at.n + tilt * (kCos[k] * f1 + kSin[k] * f2)).normalized();
    support(n, around.vertex[k]);
    if (!(at.n.dot(around.vertex[k].w) > h / 4)) return false;
  }
  ++iterations;
  const Vec3s next = projectOriginOnSimplex(around);
  if (!(next.squaredNorm() < rn * rn)) return false;
  simplex = around;
  ray = next;
  return false;
}

}  // namespace details
}  // namespace ostrel
