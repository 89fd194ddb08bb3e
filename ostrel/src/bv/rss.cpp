#include "ostrel/bv/rss.hpp"

#include <boost/math/constants/constants.hpp>
#include <stdexcept>

#include "ostrel/bv/details/box-least-squares.hpp"
#include "principal-axes.hpp"

namespace ostrel {

RSS& RSS::fit(const std::vector<Vec3s>& points) { return fit(points.data(), points.size()); }

RSS& RSS::fit(const Vec3s* points, std::size_t n) {
  if (n == 0) throw std::invalid_argument("RSS::fit: no points.");
  axes = details::principalAxes(points, n);
  Vec3s lo, hi;
  details::rangeAlongAxes(axes, points, n, lo, hi);
  // Every point projects into the rectangle and lies within half the thickness of its plane.
  Tr = axes * Vec3s(lo[0], lo[1], (lo[2] + hi[2]) * 0.5);
  length[0] = hi[0] - lo[0];
  length[1] = hi[1] - lo[1];
  radius = (hi[2] - lo[2]) * 0.5;
  return *this;
}

Scalar RSS::rectangleDistance(const Vec3s& p) const {
  const Vec3s u = axes.transpose() * (p - Tr);
  const Vec3s clamped(std::min(std::max(u[0], Scalar(0)), length[0]), std::min(std::max(u[1], Scalar(0)), length[1]),
                      0);
  return (u - clamped).norm();
}

bool RSS::contain(const Vec3s& p) const { return rectangleDistance(p) <= radius; }

Scalar rectangleDistance(const Vec3s& O1, const Vec3s& U1, const Vec3s& V1, Scalar a1, Scalar b1, const Vec3s& O2,
                         const Vec3s& U2, const Vec3s& V2, Scalar a2, Scalar b2, Vec3s* P, Vec3s* Q) {
  // X1 - X2 = (O1 - O2) + [U1 V1 -U2 -V2] x over the box of the four rectangle parameters.
  Eigen::Matrix<Scalar, 3, 4> A;
  A << U1, V1, -U2, -V2;
  const Eigen::Matrix<Scalar, 4, 1> lo = Eigen::Matrix<Scalar, 4, 1>::Zero();
  const Eigen::Matrix<Scalar, 4, 1> hi(a1, b1, a2, b2);
  Eigen::Matrix<Scalar, 4, 1> x = lo;
  const Scalar d2 = details::boxLeastSquares<4>(A, Vec3s(O2 - O1), lo, hi, x);
  if (P) *P = O1 + U1 * x[0] + V1 * x[1];
  if (Q) *Q = O2 + U2 * x[2] + V2 * x[3];
  return std::sqrt(std::max(d2, Scalar(0)));
}

Scalar distance(const Matrix3s& R, const Vec3s& T, const RSS& b1, const RSS& b2, Vec3s* P, Vec3s* Q) {
  const Matrix3s axes2 = R * b2.axes;
  const Vec3s Tr2 = R * b2.Tr + T;
  Vec3s p, q;
  const Scalar d = rectangleDistance(b1.Tr, b1.axes.col(0), b1.axes.col(1), b1.length[0], b1.length[1], Tr2,
                                     axes2.col(0), axes2.col(1), b2.length[0], b2.length[1], &p, &q);
  const Scalar gap = d - b1.radius - b2.radius;
  if (P || Q) {
    // Closest points on the two swept volumes, along the segment joining the rectangles' closest points.
    const Vec3s n = d > 0 ? Vec3s((q - p) / d) : Vec3s::Zero();
    if (gap > 0) {
      if (P) *P = p + n * b1.radius;
      if (Q) *Q = q - n * b2.radius;
    } else {
      if (P) *P = p;
      if (Q) *Q = p;
    }
  }
  return std::max(gap, Scalar(0));
}

bool overlap(const Matrix3s& R, const Vec3s& T, const RSS& b1, const RSS& b2) {
  return !(distance(R, T, b1, b2) > 0);
}

bool RSS::overlap(const RSS& other) const { return ostrel::overlap(Matrix3s::Identity(), Vec3s::Zero(), *this, other); }
Scalar RSS::distance(const RSS& other, Vec3s* P, Vec3s* Q) const {
  return ostrel::distance(Matrix3s::Identity(), Vec3s::Zero(), *this, other, P, Q);
}

RSS RSS::operator+(const RSS& other) const {
  // Every point of either volume lies within its radius of its rectangle, which lies in the hull of the
  // eight corners and so in the volume fitted to them: growing that volume's radius by the larger radius
  // holds both.
  Vec3s corners[8];
  int n = 0;
  for (const RSS* b : {this, &other})
    for (int k = 0; k < 4; ++k)
      corners[n++] = b->Tr + b->axes.col(0) * ((k & 1) ? b->length[0] : 0) + b->axes.col(1) * ((k & 2) ? b->length[1] : 0);
  RSS result;
  result.fit(corners, 8);
  result.radius += std::max(radius, other.radius);
  return result;
}

Scalar RSS::volume() const {
  const Scalar pi = boost::math::constants::pi<Scalar>();
  return length[0] * length[1] * 2 * radius + pi * radius * radius * (length[0] + length[1]) +
         4 * pi * radius * radius * radius / 3;
}

Scalar RSS::size() const {
  return std::sqrt(length[0] * length[0] + length[1] * length[1]) + 2 * radius;
}

}  // namespace ostrel
