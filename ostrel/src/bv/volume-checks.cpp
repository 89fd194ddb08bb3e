/*
 * Checks bounding volumes in three ways: that their numbers are usable, that they contain a point,
 * and that they are the tight fit of a point set. The containment and fit tests read the volume as
 * it stands, so run wellFormed first when its numbers are in doubt. Composite volumes pass only
 * when their parts pass. Comparisons are phrased so that a NaN makes the check fail.
 */
#include "ostrel/bv/volume-checks.hpp"

#include <algorithm>
#include <cmath>

#include "principal-axes.hpp"

namespace ostrel {

namespace {
/// Fitted axes are orthonormal to rounding (1e-15); a crafted matrix that is not makes the box tests of the
/// walks wrong however large its extents.
bool orthonormal(const Matrix3s& axes) {
  // The product holds the dot products of the axis columns, so unit length and right angles are
  // tested together.
  return axes.allFinite() && ((axes.transpose() * axes - Matrix3s::Identity()).cwiseAbs().maxCoeff() <= 1e-9);
}

/// Written so that NaN fails: !(x >= 0) holds for NaN.
bool finiteNonNegative(Scalar x) { return std::isfinite(x) && x >= 0; }
}  // namespace

bool wellFormed(const AABB& bv) {
  // A box with min equal to max, a single point, passes; an inverted box, with min above max on
  // some axis, does not.
  return bv.min_.allFinite() && bv.max_.allFinite() && (bv.min_.array() <= bv.max_.array()).all();
}

bool wellFormed(const OBB& bv) {
  return orthonormal(bv.axes) && bv.To.allFinite() && bv.extent.allFinite() && (bv.extent.array() >= 0).all();
}

bool wellFormed(const RSS& bv) {
  return orthonormal(bv.axes) && bv.Tr.allFinite() && finiteNonNegative(bv.length[0]) &&
         finiteNonNegative(bv.length[1]) && finiteNonNegative(bv.radius);
}

bool wellFormed(const OBBRSS& bv) { return wellFormed(bv.obb) && wellFormed(bv.rss); }

bool wellFormed(const kIOS& bv) {
  // The count is tested before the loop because it bounds the reads of the sphere array.
  if (bv.num_spheres != 1 && bv.num_spheres != 3 && bv.num_spheres != 5) return false;
  for (unsigned int i = 0; i < bv.num_spheres; ++i)
    if (!bv.spheres[i].o.allFinite() || !finiteNonNegative(bv.spheres[i].r)) return false;
  return wellFormed(bv.obb);
}

template <int N>
bool wellFormed(const KDOP<N>& bv) {
  // Lower bounds sit in the first half of dist_ and upper bounds in the second: with N = 16,
  // direction 3 uses entries 3 and 11.
  for (int k = 0; k < N / 2; ++k)
    if (!std::isfinite(bv.dist_[k]) || !std::isfinite(bv.dist_[k + N / 2]) || !(bv.dist_[k] <= bv.dist_[k + N / 2]))
      return false;
  return true;
}

bool holds(const AABB& bv, const Vec3s& p, Scalar tolerance) {
  return ((p.array() >= bv.min_.array() - tolerance) && (p.array() <= bv.max_.array() + tolerance)).all();
}

bool holds(const OBB& bv, const Vec3s& p, Scalar tolerance) {
  const Vec3s u = bv.axes.transpose() * (p - bv.To);
  return (u.cwiseAbs().array() <= bv.extent.array() + tolerance).all();
}

bool holds(const RSS& bv, const Vec3s& p, Scalar tolerance) {
  // The distance from p to the rectangle, in the rectangle's frame (its axes are orthonormal).
  const Vec3s u = bv.axes.transpose() * (p - bv.Tr);
  // Zero while the coordinate lies over the rectangle, else the signed overshoot: with length 2, u
  // = 3 gives 1 and u = -1 gives -1.
  const Scalar dx = u[0] - std::clamp(u[0], Scalar(0), bv.length[0]);
  const Scalar dy = u[1] - std::clamp(u[1], Scalar(0), bv.length[1]);
  const Scalar reach = bv.radius + tolerance;
  return dx * dx + dy * dy + u[2] * u[2] <= reach * reach;
}

bool holds(const OBBRSS& bv, const Vec3s& p, Scalar tolerance) {
  return holds(bv.obb, p, tolerance) && holds(bv.rss, p, tolerance);
}

bool holds(const kIOS& bv, const Vec3s& p, Scalar tolerance) {
  // The volume is the intersection of its spheres and its box, so one miss is enough to reject p.
  for (unsigned int i = 0; i < bv.num_spheres; ++i)
    if (!((p - bv.spheres[i].o).norm() <= bv.spheres[i].r + tolerance)) return false;
  return holds(bv.obb, p, tolerance);
}

template <int N>
bool holds(const KDOP<N>& bv, const Vec3s& p, Scalar tolerance) {
  for (int k = 0; k < N / 2; ++k) {
    // The directions are not unit: a distance along direction k is its length times the distance.
    const Scalar v = KDOP<N>::project(k, p), slack = tolerance * KDOP<N>::directionNorm(k);
    if (!(v >= bv.dist_[k] - slack && v <= bv.dist_[k + N / 2] + slack)) return false;
  }
  return true;
}

namespace {
/// Written so that NaN fails.
bool near(const Vec3s& a, const Vec3s& b, Scalar tolerance) { return (a - b).cwiseAbs().maxCoeff() <= tolerance; }
bool near(Scalar a, Scalar b, Scalar tolerance) { return std::abs(a - b) <= tolerance; }
}  // namespace

bool fitsTightly(const AABB& bv, const std::vector<Vec3s>& points, Scalar tolerance) {
  Vec3s lo, hi;
  details::rangeAlongAxes(Matrix3s::Identity(), points.data(), points.size(), lo, hi);
  return near(bv.min_, lo, tolerance) && near(bv.max_, hi, tolerance);
}

bool fitsTightly(const OBB& bv, const std::vector<Vec3s>& points, Scalar tolerance) {
  Vec3s lo, hi;
  details::rangeAlongAxes(bv.axes, points.data(), points.size(), lo, hi);
  // The middle of the range is in axis coordinates and must be rotated back before it is compared
  // with To. A range from -1 to 3 gives centre 1 and extent 2.
  return near(bv.To, bv.axes * ((lo + hi) * 0.5), tolerance) && near(bv.extent, (hi - lo) * 0.5, tolerance);
}

bool fitsTightly(const RSS& bv, const std::vector<Vec3s>& points, Scalar tolerance) {
  Vec3s lo, hi;
  details::rangeAlongAxes(bv.axes, points.data(), points.size(), lo, hi);
  // Tr is the rectangle's low corner in the first two axes but the middle of the range in the
  // third, where the radius covers half the thickness.
  return near(bv.Tr, bv.axes * Vec3s(lo[0], lo[1], (lo[2] + hi[2]) * 0.5), tolerance) &&
         near(bv.length[0], hi[0] - lo[0], tolerance) && near(bv.length[1], hi[1] - lo[1], tolerance) &&
         near(bv.radius, (hi[2] - lo[2]) * 0.5, tolerance);
}

bool fitsTightly(const OBBRSS& bv, const std::vector<Vec3s>& points, Scalar tolerance) {
  return fitsTightly(bv.obb, points, tolerance) && fitsTightly(bv.rss, points, tolerance);
}

// The template bodies live in this source file, so a further N needs its own instantiation here to
// link.
template bool wellFormed(const KDOP<16>&);
template bool wellFormed(const KDOP<18>&);
template bool wellFormed(const KDOP<24>&);
template bool holds(const KDOP<16>&, const Vec3s&, Scalar);
template bool holds(const KDOP<18>&, const Vec3s&, Scalar);
template bool holds(const KDOP<24>&, const Vec3s&, Scalar);

}  // namespace ostrel
