#include "ostrel/bv/kios.hpp"

#include <stdexcept>

namespace ostrel {

kIOS& kIOS::fit(const std::vector<Vec3s>& points) { return fit(points.data(), points.size()); }

namespace {
/// The sphere about o through the farthest point.
kIOS::Sphere enclosingSphere(const Vec3s& o, const Vec3s* points, std::size_t n) {
  kIOS::Sphere s;
  s.o = o;
  for (std::size_t i = 0; i < n; ++i) s.r = std::max(s.r, (points[i] - o).squaredNorm());
  s.r = std::sqrt(s.r);
  return s;
}
}  // namespace

kIOS& kIOS::fit(const Vec3s* points, std::size_t n) {
  if (n == 0) throw std::invalid_argument("kIOS::fit: no points.");
  obb.fit(points, n);
  num_spheres = 0;
  spheres[num_spheres++] = enclosingSphere(obb.To, points, n);
  // A point set flat along a box axis gets a pair of spheres whose centres lie off it along that axis,
  // at the distance of the longest extent: their lens is thin where the points are.
  const Scalar ratio = 1.5;
  const Scalar longest = obb.extent[0];
  for (int k = 2; k >= 1 && num_spheres < 5; --k) {
    if (!(longest > ratio * obb.extent[k])) continue;
    const Vec3s offset = obb.axes.col(k) * longest;
    spheres[num_spheres++] = enclosingSphere(obb.To + offset, points, n);
    spheres[num_spheres++] = enclosingSphere(obb.To - offset, points, n);
  }
  return *this;
}

bool kIOS::contain(const Vec3s& p) const {
  for (unsigned int i = 0; i < num_spheres; ++i)
    if ((p - spheres[i].o).norm() > spheres[i].r) return false;
  return obb.contain(p);
}

Scalar distance(const Matrix3s& R, const Vec3s& T, const kIOS& b1, const kIOS& b2) {
  Scalar gap = -std::numeric_limits<Scalar>::infinity();
  for (unsigned int j = 0; j < b2.num_spheres; ++j) {
    const Vec3s o2 = R * b2.spheres[j].o + T;
    for (unsigned int i = 0; i < b1.num_spheres; ++i)
      gap = std::max(gap, (o2 - b1.spheres[i].o).norm() - b1.spheres[i].r - b2.spheres[j].r);
  }
  return std::max(gap, distance(R, T, b1.obb, b2.obb));
}

bool overlap(const Matrix3s& R, const Vec3s& T, const kIOS& b1, const kIOS& b2) {
  return !(distance(R, T, b1, b2) > 0);
}

bool kIOS::overlap(const kIOS& other) const { return ostrel::overlap(Matrix3s::Identity(), Vec3s::Zero(), *this, other); }
Scalar kIOS::distance(const kIOS& other) const {
  return ostrel::distance(Matrix3s::Identity(), Vec3s::Zero(), *this, other);
}

}  // namespace ostrel
