#pragma once
// A closed, non-convex test mesh (a sphere with bumps) and the plain loop over its triangles that the walks
// of bounding-volume hierarchies are checked against.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/distance.hpp"

namespace ostrel {
namespace fixtures {

/// A sphere of radius about 1 with bumps, 2·rings·sectors triangles (closed, not convex).
struct BumpySphere {
  std::vector<Vec3s> vertices;
  std::vector<Triangle> triangles;
  BumpySphere(int rings, int sectors) {
    const Scalar pi = std::acos(Scalar(-1));
    for (int i = 0; i <= rings; ++i)
      for (int j = 0; j < sectors; ++j) {
        const Scalar th = pi * i / rings, ph = 2 * pi * j / sectors;
        const Scalar r = 1 + 0.15 * std::sin(5 * th) * std::cos(4 * ph);
        vertices.emplace_back(r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th));
      }
    for (int i = 0; i < rings; ++i)
      for (int j = 0; j < sectors; ++j) {
        const unsigned a = i * sectors + j, b = i * sectors + (j + 1) % sectors;
        triangles.emplace_back(a, b, b + sectors);
        triangles.emplace_back(a, b + sectors, a + sectors);
      }
  }
  template <typename BV>
  std::shared_ptr<BVHModel<BV>> model() const {
    auto m = std::make_shared<BVHModel<BV>>();
    m->beginModel();
    m->addSubModel(vertices, triangles);
    m->endModel();
    return m;
  }
  /// Signed distance to the geometry, the least over every pair of a triangle and a piece of the other (a
  /// shape, or each triangle of a mesh).
  Scalar bruteForce(const Transform3s& tf, const CollisionGeometry& other, const Transform3s& tf_other) const {
    std::vector<std::shared_ptr<CollisionGeometry>> pieces;
    if (const auto* m = dynamic_cast<const BVHModelBase*>(&other)) {
      for (const Triangle& t : *m->tri_indices)
        pieces.push_back(std::make_shared<TriangleP>((*m->vertices)[t[0]], (*m->vertices)[t[1]], (*m->vertices)[t[2]]));
    }
    Scalar best = std::numeric_limits<Scalar>::infinity();
    for (const Triangle& t : triangles) {
      const TriangleP tri(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
      DistanceRequest request;
      DistanceResult result;
      if (pieces.empty()) best = std::min(best, distance(&tri, tf, &other, tf_other, request, result));
      for (const auto& piece : pieces) best = std::min(best, distance(&tri, tf, piece.get(), tf_other, request, result));
    }
    return best;
  }
};

}  // namespace fixtures
}  // namespace ostrel
