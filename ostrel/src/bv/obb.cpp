#include "ostrel/bv/obb.hpp"

#include <stdexcept>

#include "principal-axes.hpp"

namespace ostrel {

OBB& OBB::fit(const std::vector<Vec3s>& points) { return fit(points.data(), points.size()); }

OBB& OBB::fit(const Vec3s* points, std::size_t n) {
  if (n == 0) throw std::invalid_argument("OBB::fit: no points.");
  axes = details::principalAxes(points, n);
  Vec3s lo, hi;
  details::rangeAlongAxes(axes, points, n, lo, hi);
  To = axes * ((lo + hi) * 0.5);
  extent = (hi - lo) * 0.5;
  return *this;
}

bool OBB::contain(const Vec3s& p) const {
  const Vec3s u = axes.transpose() * (p - To);
  return (u.cwiseAbs().array() <= extent.array()).all();
}

Scalar obbSeparation(const Matrix3s& B, const Vec3s& T, const Vec3s& a, const Vec3s& b, Scalar enough, Scalar deep) {
  // B's entries carry the rounding of the products that placed the boxes, up to kRounding each: along an
  // axis where the boxes are flat (a mesh patch in one plane) and nearly parallel, that rounding alone can
  // make a gap. Every gap is taken less the most that this rounding can have added to it (for the cross
  // products, of all the terms of T, a and b that enter one), so that it stays a lower bound of the boxes'
  // separation.
  constexpr Scalar kRounding = 1e-14;
  const Matrix3s Babs = B.cwiseAbs();
  const Scalar T1 = T.cwiseAbs().sum(), a1 = a.sum(), b1 = b.sum();
  const Scalar cross_rounding = kRounding * (T1 + a1 + b1);
  Scalar sep = -std::numeric_limits<Scalar>::infinity();
  for (int i = 0; i < 3; ++i) {  // axes of box a
    sep = std::max(sep, std::abs(T[i]) - a[i] - Babs.row(i).dot(b) - kRounding * b1);
    if (sep > enough) return sep;
  }
  for (int j = 0; j < 3; ++j) {  // axes of box b
    sep = std::max(sep, std::abs(B.col(j).dot(T)) - Babs.col(j).dot(a) - b[j] - kRounding * (T1 + a1));
    if (sep > enough) return sep;
  }
  if (!(sep > deep)) return sep;
  for (int i = 0; i < 3; ++i) {  // cross products of an axis of a and an axis of b
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const Scalar t = T[i2] * B(i1, j) - T[i1] * B(i2, j);
      const Scalar ra = a[i1] * Babs(i2, j) + a[i2] * Babs(i1, j);
      const Scalar rb = b[j1] * Babs(i, j2) + b[j2] * Babs(i, j1);
      // Along the axis e_i × B_j, of length |(B(i1, j), B(i2, j))| (taken large by its rounding, so that the
      // gap per unit length stays a lower bound). A gap of at most zero only shrinks when divided by the
      // axis's length (at most 1): once it is no more than the best, the length need not be taken.
      const Scalar gap = std::abs(t) - ra - rb - cross_rounding;
      if (gap <= 0 && gap <= sep) continue;
      const Scalar norm = std::sqrt(B(i1, j) * B(i1, j) + B(i2, j) * B(i2, j)) + 2 * kRounding;
      sep = std::max(sep, gap / std::min(norm, Scalar(1)));
      if (sep > enough) return sep;
    }
  }
  return sep;
}

namespace {
/// b2 in b1's box frame: its axes and centre there.
void relativeBox(const Matrix3s& R, const Vec3s& T, const OBB& b1, const OBB& b2, Matrix3s& B, Vec3s& t) {
  B = b1.axes.transpose() * R * b2.axes;
  t = b1.axes.transpose() * (R * b2.To + T - b1.To);
}
}  // namespace

bool overlap(const Matrix3s& R, const Vec3s& T, const OBB& b1, const OBB& b2) {
  Matrix3s B;
  Vec3s t;
  relativeBox(R, T, b1, b2, B, t);
  return !(obbSeparation(B, t, b1.extent, b2.extent, 0) > 0);
}

Scalar distance(const Matrix3s& R, const Vec3s& T, const OBB& b1, const OBB& b2) {
  Matrix3s B;
  Vec3s t;
  relativeBox(R, T, b1, b2, B, t);
  return std::max(Scalar(0), obbSeparation(B, t, b1.extent, b2.extent));
}

bool OBB::overlap(const OBB& other) const { return ostrel::overlap(Matrix3s::Identity(), Vec3s::Zero(), *this, other); }
Scalar OBB::distance(const OBB& other) const {
  return ostrel::distance(Matrix3s::Identity(), Vec3s::Zero(), *this, other);
}

OBB OBB::operator+(const OBB& other) const {
  Vec3s corners[16];
  for (int k = 0; k < 8; ++k) {
    const Vec3s s((k & 1) ? 1 : -1, (k & 2) ? 1 : -1, (k & 4) ? 1 : -1);
    corners[k] = To + axes * s.cwiseProduct(extent);
    corners[8 + k] = other.To + other.axes * s.cwiseProduct(other.extent);
  }
  OBB result;
  result.fit(corners, 16);
  return result;
}

}  // namespace ostrel
