/*
 * Two free functions pick the shape by a chain of dynamic_casts and work in the shape's own frame,
 * centred on the origin with z as the axis of the round shapes. One decides membership from the
 * defining inequality, the boundary counted as inside. The other draws surface points and takes
 * its randomness from the caller's generator alone, so a fixed seed gives a repeatable sequence.
 */
#pragma once
// Membership tests and surface samples of the primitive shapes, written from their definitions, for the
// Monte-Carlo and bounding-box checks.

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "ostrel/shape/geometric-shapes.hpp"

namespace ostrel_test {

using ostrel::Scalar;
using ostrel::Vec3s;

/// Whether p lies in the solid of the shape.
inline bool inside(const ostrel::CollisionGeometry& g, const Vec3s& p) {
  using namespace ostrel;
  if (auto* b = dynamic_cast<const Box*>(&g)) return (p.cwiseAbs().array() <= b->halfSide.array()).all();
  if (auto* s = dynamic_cast<const Sphere*>(&g)) return p.norm() <= s->radius;
  // Dividing by the radii maps the ellipsoid to the unit sphere, where the squared norm decides.
  if (auto* e = dynamic_cast<const Ellipsoid*>(&g)) return p.cwiseQuotient(e->radii).squaredNorm() <= 1;
  if (auto* c = dynamic_cast<const Capsule*>(&g)) {
    // Clamping p's height gives the nearest point of the core segment: with halfLength 2, a p at
    // height 3 is measured from height 2.
    const Scalar z = std::max(-c->halfLength, std::min(c->halfLength, p[2]));
    return (p - Vec3s(0, 0, z)).norm() <= c->radius;
  }
  if (auto* c = dynamic_cast<const Cylinder*>(&g))
    return std::abs(p[2]) <= c->halfLength && p.head<2>().norm() <= c->radius;
  if (auto* c = dynamic_cast<const Cone*>(&g)) {
    if (std::abs(p[2]) > c->halfLength) return false;
    // The allowed radius shrinks linearly from the full one at the base, z = -halfLength, to 0 at
    // the apex; at z = 0 it is half.
    return p.head<2>().norm() <= c->radius * (c->halfLength - p[2]) / (2 * c->halfLength);
  }
  // A TriangleP also ends here: it has no volume to be inside of.
  return false;
}

/// n points spread over the surface of the shape (bounded shapes only).
inline std::vector<Vec3s> surfaceSamples(const ostrel::CollisionGeometry& g, int n, std::mt19937& rng) {
  using namespace ostrel;
  std::uniform_real_distribution<Scalar> u(0, 1);
  std::normal_distribution<Scalar> gauss;
  const Scalar pi = std::acos(Scalar(-1));
  auto unit = [&] {
    Vec3s v(gauss(rng), gauss(rng), gauss(rng));
    return Vec3s(v.normalized());
  };
  std::vector<Vec3s> out;
  for (int i = 0; i < n; ++i) {
    Vec3s p;
    if (auto* b = dynamic_cast<const Box*>(&g)) {
      p = Vec3s(2 * u(rng) - 1, 2 * u(rng) - 1, 2 * u(rng) - 1);
      // i % 3 picks the axis and i / 3 the side, so six successive samples visit all six faces; i
      // = 4 pins y to 1.
      p[i % 3] = (i / 3) % 2 ? 1 : -1;  // on a face
      p = p.cwiseProduct(b->halfSide);
    } else if (auto* s = dynamic_cast<const Sphere*>(&g)) {
      p = unit() * s->radius;
    } else if (auto* e = dynamic_cast<const Ellipsoid*>(&g)) {
      p = unit().cwiseProduct(e->radii);
    } else if (auto* c = dynamic_cast<const Capsule*>(&g)) {
      const Vec3s d = unit();
      // Each direction goes to the cap on its own side of z = 0.
      p = d * c->radius + Vec3s(0, 0, d[2] >= 0 ? c->halfLength : -c->halfLength);
    } else if (auto* c = dynamic_cast<const Cylinder*>(&g)) {
      const Scalar t = 2 * pi * u(rng);
      p = Vec3s(c->radius * std::cos(t), c->radius * std::sin(t), c->halfLength * (2 * u(rng) - 1));
    } else if (auto* c = dynamic_cast<const Cone*>(&g)) {
      const Scalar t = 2 * pi * u(rng), z = c->halfLength * (2 * u(rng) - 1);
      const Scalar r = c->radius * (c->halfLength - z) / (2 * c->halfLength);
      p = Vec3s(r * std::cos(t), r * std::sin(t), z);
    } else if (auto* t = dynamic_cast<const TriangleP*>(&g)) {
      Scalar a = u(rng), b = u(rng);
      // Folds the far half of the unit square back onto the triangle: (0.8, 0.6) becomes (0.2,
      // 0.4).
      if (a + b > 1) a = 1 - a, b = 1 - b;
      p = t->a + (t->b - t->a) * a + (t->c - t->a) * b;
    }
    out.push_back(p);
  }
  return out;
}

}  // namespace ostrel_test
