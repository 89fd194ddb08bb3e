// Collision verdicts, contacts and distance bounds against the signed distance of the pieces one by one: a
// pair collides exactly when its signed distance is within the security margin, a contact's depth is minus
// the distance of its two pieces, the one contact asked is the nearest, and the lower bound never exceeds
// the distance, whatever distance_upper_bound the request carries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bumpy-sphere.hpp"
#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/hfield/height-field.hpp"
#include "ostrel/octree/octree.hpp"
#include "ostrel/shape/geometric-shapes.hpp"

using namespace ostrel;
using ostrel::fixtures::BumpySphere;

namespace {

const Scalar kTol = 1e-6;
const Scalar kMargins[] = {0., 0.05, -0.02};
const double kUpperBounds[] = {std::numeric_limits<double>::max(), 0.01, 0.001};
// Signed distances aimed at: overlapping, shallow on both sides of contact, within the widest margin, apart.
const Scalar kOffsets[] = {-0.03, -0.001, 0.001, 0.03, 0.2};

struct NamedShape {
  const char* name;
  std::shared_ptr<CollisionGeometry> shape;
};

std::vector<NamedShape> probes() {
  return {{"sphere", std::make_shared<Sphere>(0.1)},
          {"box", std::make_shared<Box>(0.3, 0.1, 0.2)},
          {"capsule", std::make_shared<Capsule>(0.08, 0.5)},
          {"ellipsoid", std::make_shared<Ellipsoid>(0.2, 0.1, 0.15)}};
}

/// A placement of a probe along the unit direction `dir` from `base`, turned by R, where `signedDistance`
/// gives about `offset` (a few secant steps on the distance along dir).
Transform3s placeAt(const std::function<Scalar(const Transform3s&)>& signedDistance, const Vec3s& base,
                    const Vec3s& dir, const Matrix3s& R, Scalar offset) {
  auto at = [&](Scalar t) { return Transform3s(R, Vec3s(base + dir * t)); };
  Scalar t0 = 3, t1 = 1.5;
  Scalar f0 = signedDistance(at(t0)) - offset, f1 = signedDistance(at(t1)) - offset;
  for (int k = 0; k < 8 && std::abs(f1) > 1e-4 && f1 != f0; ++k) {
    const Scalar t2 = t1 - f1 * (t1 - t0) / (f1 - f0);
    t0 = t1;
    f0 = f1;
    t1 = t2;
    f1 = signedDistance(at(t1)) - offset;
  }
  return at(t1);
}

/// What a query asks, named for the failure messages.
struct Ask {
  Scalar margin;
  double upper_bound;
  std::size_t max_contacts;
  bool contacts;
  CollisionRequest request() const {
    CollisionRequest r;
    r.security_margin = margin;
    r.distance_upper_bound = upper_bound;
    r.num_max_contacts = max_contacts;
    r.enable_contact = contacts;
    return r;
  }
  std::string name() const {
    const std::string upper = upper_bound == kUpperBounds[0] ? "none" : std::to_string(upper_bound);
    return " margin " + std::to_string(margin) + " upper bound " + upper + " contacts " +
           std::to_string(max_contacts) + (contacts ? "" : " (without contact data)");
  }
};

/// Every query of the table.
std::vector<Ask> asks() {
  std::vector<Ask> all;
  for (const Scalar margin : kMargins)
    for (const double upper : kUpperBounds)
      for (const std::size_t max_contacts : {std::size_t(1), std::size_t(3)})
        for (const bool contacts : {true, false}) all.push_back({margin, upper, max_contacts, contacts});
  return all;
}

/// A probe placed against the mesh, with the signed distance of each triangle to it.
struct MeshCase {
  std::string name;
  const CollisionGeometry* probe;
  Transform3s tf;
  std::vector<Scalar> by_triangle;
  Scalar nearest;
};

std::vector<MeshCase> meshCases(const BumpySphere& bumpy, const Transform3s& tf_mesh,
                                const std::vector<NamedShape>& shapes) {
  std::mt19937 rng(41);
  std::normal_distribution<Scalar> gauss;
  std::vector<MeshCase> cases;
  for (const NamedShape& s : shapes)
    for (int k = 0; k < 3; ++k) {
      const Vec3s dir = Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized();
      const Matrix3s R = Eigen::AngleAxisd(gauss(rng), Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized()).matrix();
      for (const Scalar offset : kOffsets) {
        MeshCase c;
        c.name = std::string(s.name) + " direction " + std::to_string(k) + " offset " + std::to_string(offset);
        c.probe = s.shape.get();
        c.tf = placeAt([&](const Transform3s& tf) { return bumpy.bruteForce(tf_mesh, *s.shape, tf); },
                       tf_mesh.getTranslation(), dir, R, offset);
        c.nearest = std::numeric_limits<Scalar>::infinity();
        for (const Triangle& t : bumpy.triangles) {
          const TriangleP tri(bumpy.vertices[t[0]], bumpy.vertices[t[1]], bumpy.vertices[t[2]]);
          DistanceResult alone;
          c.by_triangle.push_back(distance(&tri, tf_mesh, c.probe, c.tf, DistanceRequest(), alone));
          c.nearest = std::min(c.nearest, c.by_triangle.back());
        }
        cases.push_back(c);
      }
    }
  return cases;
}

/// The mesh (of volume BV) against every case, in both orders, with every query of the table: the contacts
/// are the triangles within the margin (as many as asked, the nearest when one is), each with minus its
/// triangle's distance as depth, and the bound is at most the nearest triangle's distance.
template <typename BV>
void expectBoundsOfTheLoop(const BumpySphere& bumpy, const Transform3s& tf_mesh, const std::vector<MeshCase>& cases,
                           const std::string& kind, int& collisions, int& queries) {
  const auto mesh = bumpy.template model<BV>();
  for (const MeshCase& c : cases)
    for (const Ask& ask : asks()) {
      // A triangle at the margin itself may fall either side of it.
      if (std::any_of(c.by_triangle.begin(), c.by_triangle.end(),
                      [&](Scalar d) { return std::abs(d - ask.margin) < kTol; }))
        continue;
      const std::size_t within = std::count_if(c.by_triangle.begin(), c.by_triangle.end(),
                                               [&](Scalar d) { return d <= ask.margin; });
      for (const bool mesh_first : {true, false}) {
        const std::string at = kind + " " + c.name + ask.name() + (mesh_first ? ", mesh first" : ", probe first") +
                               " (nearest " + std::to_string(c.nearest) + ")";
        CollisionResult result;
        const std::size_t n = mesh_first ? collide(mesh.get(), tf_mesh, c.probe, c.tf, ask.request(), result)
                                         : collide(c.probe, c.tf, mesh.get(), tf_mesh, ask.request(), result);
        ASSERT_EQ(n, std::min(ask.max_contacts, within)) << at;
        EXPECT_LE(result.distance_lower_bound, c.nearest + kTol) << at;
        for (std::size_t k = 0; k < n; ++k) {
          const Contact& contact = result.getContact(k);
          const int t = mesh_first ? contact.b1 : contact.b2;
          ASSERT_GE(t, 0) << at;
          ASSERT_LT(t, int(c.by_triangle.size())) << at;
          EXPECT_LE(c.by_triangle[t], ask.margin) << at;
          if (ask.contacts) {
            EXPECT_NEAR(contact.penetration_depth, -c.by_triangle[t], kTol) << at << ", triangle " << t;
          }
          // The one contact asked is the nearest triangle's; without its depth, any overlap is as near.
          if (ask.max_contacts == 1) {
            EXPECT_LE(c.by_triangle[t], (ask.contacts ? c.nearest : std::max(c.nearest, Scalar(0))) + kTol)
                << at << ", triangle " << t;
          }
        }
        collisions += n > 0;
        ++queries;
      }
    }
}

}  // namespace

TEST(CollisionBounds, MeshOfEveryVolumeKindAgainstTheLoopOverTriangles) {
  const BumpySphere bumpy(10, 14);  // 280 triangles
  const Transform3s tf_mesh(Eigen::AngleAxisd(0.5, Vec3s(1, -2, 2).normalized()).matrix(), Vec3s(0.1, 0.2, -0.3));
  const std::vector<NamedShape> shapes = probes();
  const std::vector<MeshCase> cases = meshCases(bumpy, tf_mesh, shapes);
  int collisions = 0, queries = 0;
  expectBoundsOfTheLoop<AABB>(bumpy, tf_mesh, cases, "AABB", collisions, queries);
  expectBoundsOfTheLoop<OBB>(bumpy, tf_mesh, cases, "OBB", collisions, queries);
  expectBoundsOfTheLoop<RSS>(bumpy, tf_mesh, cases, "RSS", collisions, queries);
  expectBoundsOfTheLoop<kIOS>(bumpy, tf_mesh, cases, "kIOS", collisions, queries);
  expectBoundsOfTheLoop<OBBRSS>(bumpy, tf_mesh, cases, "OBBRSS", collisions, queries);
  expectBoundsOfTheLoop<KDOP<16>>(bumpy, tf_mesh, cases, "KDOP16", collisions, queries);
  expectBoundsOfTheLoop<KDOP<18>>(bumpy, tf_mesh, cases, "KDOP18", collisions, queries);
  expectBoundsOfTheLoop<KDOP<24>>(bumpy, tf_mesh, cases, "KDOP24", collisions, queries);
  // The table holds both verdicts in good number.
  EXPECT_GT(collisions, queries / 4);
  EXPECT_LT(collisions, queries * 3 / 4);
}

TEST(CollisionBounds, EveryOtherKindAgainstItsSignedDistance) {
  // Height fields, an octree and primitives against the probes: the verdict is the signed distance's against
  // the margin, every contact lies within the margin and none deeper than the distance (the one asked is that
  // deep), and the bound is at most the distance.
  MatrixXs heights(7, 7);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) heights(i, j) = 0.1 * std::sin(1.3 * i) * std::cos(0.9 * j);
  Matrixx3s points = Matrixx3s::Random(60, 3) * 0.5;
  auto cloud = std::make_shared<std::vector<Vec3s>>();
  std::mt19937 rng(43);
  std::normal_distribution<Scalar> gauss;
  for (int i = 0; i < 20; ++i) cloud->push_back(Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized() * 0.3);
  const std::vector<NamedShape> targets = {
      {"height field AABB", std::make_shared<HeightField<AABB>>(2., 2., heights, -0.3)},
      {"height field OBBRSS", std::make_shared<HeightField<OBBRSS>>(2., 2., heights, -0.3)},
      {"octree", makeOctree(points, 0.1)},
      {"sphere", std::make_shared<Sphere>(0.3)},
      {"box", std::make_shared<Box>(0.5, 0.3, 0.4)},
      {"capsule", std::make_shared<Capsule>(0.15, 0.6)},
      {"cylinder", std::make_shared<Cylinder>(0.2, 0.5)},
      {"convex", std::make_shared<Convex<Triangle>>(cloud, 20u, std::make_shared<std::vector<Triangle>>(), 0u)}};
  int collisions = 0, queries = 0;
  for (const NamedShape& target : targets)
    for (const NamedShape& probe : probes())
      for (int k = 0; k < 2; ++k) {
        // From above (a height field is a surface over the plane z = 0) or any side.
        Vec3s dir = Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized();
        if (target.shape->getObjectType() == OT_HFIELD) dir = Vec3s(0.4 * dir[0], 0.4 * dir[1], 1).normalized();
        const Vec3s base(0.3 * gauss(rng), 0.3 * gauss(rng), 0);
        const Matrix3s R = Eigen::AngleAxisd(gauss(rng), Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized()).matrix();
        auto signedDistance = [&](const Transform3s& tf) {
          DistanceResult result;
          return distance(target.shape.get(), Transform3s(), probe.shape.get(), tf, DistanceRequest(), result);
        };
        for (const Scalar offset : kOffsets) {
          const Transform3s tf = placeAt(signedDistance, base, dir, R, offset);
          const Scalar d = signedDistance(tf);
          for (const Ask& ask : asks()) {
            if (std::abs(d - ask.margin) < kTol) continue;
            for (const bool target_first : {true, false}) {
              const std::string at = std::string(target.name) + " and " + probe.name + " direction " +
                                     std::to_string(k) + " offset " + std::to_string(offset) + ask.name() +
                                     (target_first ? "" : ", probe first") + " (distance " + std::to_string(d) + ")";
              CollisionResult result;
              const std::size_t n =
                  target_first ? collide(target.shape.get(), Transform3s(), probe.shape.get(), tf, ask.request(), result)
                               : collide(probe.shape.get(), tf, target.shape.get(), Transform3s(), ask.request(), result);
              ASSERT_EQ(n > 0, d <= ask.margin) << at;
              ASSERT_LE(n, ask.max_contacts) << at;
              EXPECT_LE(result.distance_lower_bound, d + kTol) << at;
              for (std::size_t c = 0; ask.contacts && c < n; ++c) {
                const Scalar depth = result.getContact(c).penetration_depth;
                EXPECT_GE(-depth, d - kTol) << at;
                EXPECT_LE(-depth, ask.margin + kTol) << at;
                if (ask.max_contacts == 1) {
                  EXPECT_NEAR(-depth, d, kTol) << at;
                }
              }
              collisions += n > 0;
              ++queries;
            }
          }
        }
      }
  EXPECT_GT(collisions, queries / 4);
  EXPECT_LT(collisions, queries * 3 / 4);
}

namespace {

/// A flat grid of 6 × 6 squares, two triangles each, over [-0.5, 0.5]² at z = 0.
struct FlatGrid {
  std::vector<Vec3s> vertices;
  std::vector<Triangle> triangles;
  std::shared_ptr<BVHModel<OBBRSS>> mesh = std::make_shared<BVHModel<OBBRSS>>();
  FlatGrid() {
    const int n = 6;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) vertices.emplace_back(Scalar(i) / n - 0.5, Scalar(j) / n - 0.5, 0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const int v = i * (n + 1) + j;
        triangles.emplace_back(v, v + 1, v + n + 2);
        triangles.emplace_back(v, v + n + 2, v + n + 1);
      }
    mesh->beginModel();
    mesh->addSubModel(vertices, triangles);
    mesh->endModel();
  }
  /// The signed distance of each triangle to the shape placed by tf.
  std::vector<Scalar> byTriangle(const CollisionGeometry& shape, const Transform3s& tf) const {
    std::vector<Scalar> d;
    for (const Triangle& t : triangles) {
      const TriangleP tri(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
      DistanceRequest request;
      DistanceResult result;
      d.push_back(distance(&tri, Transform3s(), &shape, tf, request, result));
    }
    return d;
  }
  /// One contact asked of the grid against the shape placed by tf, within the margin, the grid first or not.
  std::size_t collideWith(const CollisionGeometry& shape, const Transform3s& tf, Scalar margin, bool mesh_first,
                          CollisionResult& result) const {
    CollisionRequest request;
    request.security_margin = margin;
    return mesh_first ? collide(mesh.get(), Transform3s(), &shape, tf, request, result)
                      : collide(&shape, tf, mesh.get(), Transform3s(), request, result);
  }
};

/// The one contact found is a nearest triangle's (to kTol of the loop's), its depth minus that distance.
void expectTheNearest(const CollisionResult& result, bool mesh_first, const std::vector<Scalar>& by_triangle,
                      Scalar nearest, const std::string& at) {
  const Contact& contact = result.getContact(0);
  const int t = mesh_first ? contact.b1 : contact.b2;
  ASSERT_GE(t, 0) << at;
  ASSERT_LT(t, int(by_triangle.size())) << at;
  EXPECT_NEAR(by_triangle[t], nearest, kTol) << at << ", triangle " << t;
  EXPECT_NEAR(contact.penetration_depth, -nearest, kTol) << at;
}

}  // namespace

TEST(CollisionBounds, OneContactOfAFlatGridPressedByABoxIsTheDeepest) {
  // A flat grid (many triangles at exactly the depth of the deepest: under a box's face, or round the vertex
  // a box's corner presses) against boxes pressed into it: the one contact is a deepest triangle's, its depth
  // the loop's, and the bound at most minus that depth.
  const FlatGrid grid;
  const std::vector<Triangle>& triangles = grid.triangles;
  const Box box(0.3, 0.2, 0.25);
  // Turned by R, its lowest corner sunk by `depth` below the grid point (x, y).
  auto cornerAt = [&](const Matrix3s& R, Scalar x, Scalar y, Scalar depth) {
    Vec3s lowest;
    for (int k = 0; k < 3; ++k) lowest[k] = R(2, k) > 0 ? -box.halfSide[k] : box.halfSide[k];
    return Transform3s(R, Vec3s(Vec3s(x, y, -depth) - R * lowest));
  };
  const Matrix3s tilted = Eigen::AngleAxisd(0.6, Vec3s(1, -1, 0.2).normalized()).matrix();
  const struct {
    const char* name;
    Transform3s tf;
  } presses[] = {
      {"face flat, sunk 0.05", Transform3s(Matrix3s::Identity(), Vec3s(0.02, -0.03, 0.125 - 0.05))},
      {"corner on a vertex", cornerAt(tilted, 1. / 6, 0, 0.04)},
      {"turned, deep", Transform3s(Eigen::AngleAxisd(0.7, Vec3s(1, 2, 3).normalized()).matrix(), Vec3s(0.1, 0.05, 0.08))},
  };
  const auto& mesh = grid.mesh;
  for (const auto& press : presses) {
    const std::vector<Scalar> by_triangle = grid.byTriangle(box, press.tf);
    const Scalar nearest = *std::min_element(by_triangle.begin(), by_triangle.end());
    ASSERT_LT(nearest, -0.01) << press.name;
    for (const bool contacts : {true, false}) {
      CollisionRequest request;
      request.enable_contact = contacts;
      CollisionResult result;
      ASSERT_EQ(collide(mesh.get(), Transform3s(), &box, press.tf, request, result), 1u) << press.name;
      const Contact& contact = result.getContact(0);
      ASSERT_GE(contact.b1, 0);
      ASSERT_LT(contact.b1, int(triangles.size()));
      EXPECT_LE(result.distance_lower_bound, nearest + kTol) << press.name;
      if (contacts) {
        EXPECT_NEAR(by_triangle[contact.b1], nearest, kTol) << press.name;
        EXPECT_NEAR(contact.penetration_depth, -nearest, kTol) << press.name;
      }
    }
  }
}

TEST(CollisionBounds, OneContactOfAFlatGridByACapsuleIsTheNearest) {
  // A capsule over a flat grid within a margin, its core apart from the grid (lying along the faces, where
  // many triangles tie under it; across a diagonal; on its end over a vertex; slanted over the border, where
  // its ends are far and its middle near; sunk within its radius) or through it: the one contact is a
  // nearest triangle's, in both orders, its depth the loop's, and the bound at most the nearest distance.
  const FlatGrid grid;
  const Capsule capsule(0.05, 0.4);
  const Scalar margin = 0.08;
  auto turned = [](Scalar angle, const Vec3s& axis) { return Matrix3s(Eigen::AngleAxisd(angle, axis.normalized())); };
  const struct {
    const char* name;
    Transform3s tf;
  } places[] = {
      {"lying along x, 0.03 above", Transform3s(turned(M_PI / 2, Vec3s::UnitY()), Vec3s(0.01, 0.02, 0.08))},
      {"lying along a diagonal, 0.01 above", Transform3s(turned(M_PI / 2, Vec3s(1, -1, 0)), Vec3s(0, 0, 0.06))},
      {"on its end over a vertex, 0.02 above", Transform3s(Matrix3s::Identity(), Vec3s(1. / 6, 0, 0.27))},
      {"slanted, about 0.04 above", Transform3s(turned(0.4, Vec3s(1, 2, 0)), Vec3s(-0.1, 0.05, 0.27))},
      {"slanted over the border, its middle nearest to the border's edge",
       Transform3s(turned(std::atan2(0.15, -0.08), Vec3s::UnitY()), Vec3s(0.5, 0.01, 0.1))},
      {"lying, sunk 0.02 within its radius", Transform3s(turned(M_PI / 2, Vec3s(1, 3, 0)), Vec3s(0.05, 0, 0.03))},
      {"through the grid", Transform3s(turned(0.7, Vec3s(2, 1, 0)), Vec3s(0.03, -0.04, 0.02))},
  };
  for (const auto& place : places) {
    const std::vector<Scalar> by_triangle = grid.byTriangle(capsule, place.tf);
    const Scalar nearest = *std::min_element(by_triangle.begin(), by_triangle.end());
    ASSERT_LT(nearest, margin) << place.name;
    for (const bool mesh_first : {true, false}) {
      const std::string at = std::string(place.name) + (mesh_first ? ", mesh first" : ", capsule first");
      CollisionResult result;
      ASSERT_EQ(grid.collideWith(capsule, place.tf, margin, mesh_first, result), 1u) << at;
      expectTheNearest(result, mesh_first, by_triangle, nearest, at);
      EXPECT_LE(result.distance_lower_bound, nearest + kTol) << at;
    }
  }
}

TEST(CollisionBounds, OneContactOfAFlatGridByASphereOrACapsuleAtRandomIsTheNearest) {
  // A sphere and a capsule over a flat grid at random (turned at random, from sunk within the radius to
  // beyond the margin): many triangles lie nearly as near as the nearest, and the volume first met is seldom
  // the nearest triangle's. The one contact is a nearest triangle's in both orders, its depth the loop's; no
  // contact beyond the margin; the bound at most the nearest distance.
  const FlatGrid grid;
  const Sphere sphere(0.05);
  const Capsule capsule(0.05, 0.3);
  const Scalar margin = 0.08;
  std::mt19937 rng(7);
  std::uniform_real_distribution<Scalar> across(-0.55, 0.55), height(0.01, 0.15);
  std::normal_distribution<Scalar> gauss;
  const CollisionGeometry* shapes[] = {&sphere, &capsule};
  for (const CollisionGeometry* shape : shapes) {
    int contacts = 0;
    for (int k = 0; k < 300; ++k) {
      const Matrix3s R = Eigen::AngleAxisd(gauss(rng), Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized()).matrix();
      const Transform3s tf(R, Vec3s(across(rng), across(rng), height(rng)));
      const std::vector<Scalar> by_triangle = grid.byTriangle(*shape, tf);
      const Scalar nearest = *std::min_element(by_triangle.begin(), by_triangle.end());
      if (std::abs(nearest - margin) < kTol) continue;
      for (const bool mesh_first : {true, false}) {
        const std::string at = std::string(shape == &sphere ? "sphere" : "capsule") + " at " + std::to_string(k) +
                               (mesh_first ? ", mesh first" : ", shape first") + " (nearest " + std::to_string(nearest) + ")";
        CollisionResult result;
        const std::size_t n = grid.collideWith(*shape, tf, margin, mesh_first, result);
        ASSERT_EQ(n, nearest <= margin ? 1u : 0u) << at;
        EXPECT_LE(result.distance_lower_bound, nearest + kTol) << at;
        if (n == 0) continue;
        ++contacts;
        expectTheNearest(result, mesh_first, by_triangle, nearest, at);
      }
    }
    EXPECT_GT(contacts, 200);
  }
}

namespace {

/// Two meshes (of volume BV) placed about each other, every query of the table in both orders: the contacts
/// are pairs of triangles within the margin (as many as asked), each as deep as its two triangles queried
/// alone; the one contact asked is a nearest (deepest) pair's; the bound is at most the nearest pair's
/// distance.
template <typename BV>
void expectMeshPairsOfTheLoop(const BumpySphere& big, const BumpySphere& small, const std::string& kind,
                              int& collisions, int& queries) {
  const auto a = big.template model<BV>(), b = small.template model<BV>();
  auto triangleOf = [](const BumpySphere& s, int k) {
    const Triangle& t = s.triangles[k];
    return TriangleP(s.vertices[t[0]], s.vertices[t[1]], s.vertices[t[2]]);
  };
  std::mt19937 rng(47);
  std::normal_distribution<Scalar> gauss;
  const Transform3s tfa(Eigen::AngleAxisd(0.4, Vec3s(2, -1, 1).normalized()).matrix(), Vec3s(-0.1, 0.1, 0.2));
  for (int k = 0; k < 2; ++k) {
    const Vec3s dir = Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized();
    const Matrix3s R = Eigen::AngleAxisd(gauss(rng), Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized()).matrix();
    for (const Scalar offset : kOffsets) {
      const Transform3s tfb = placeAt([&](const Transform3s& tf) { return big.bruteForce(tfa, *b, tf); },
                                      tfa.getTranslation(), dir, R, offset);
      // The signed distance of every pair of triangles, a's first.
      const int nb = int(small.triangles.size());
      std::vector<Scalar> by_pair;
      for (std::size_t i = 0; i < big.triangles.size(); ++i)
        for (int j = 0; j < nb; ++j) {
          const TriangleP ta = triangleOf(big, int(i)), tb = triangleOf(small, j);
          DistanceResult alone;
          by_pair.push_back(distance(&ta, tfa, &tb, tfb, DistanceRequest(), alone));
        }
      const Scalar nearest = *std::min_element(by_pair.begin(), by_pair.end());
      for (const Ask& ask : asks()) {
        if (std::any_of(by_pair.begin(), by_pair.end(), [&](Scalar d) { return std::abs(d - ask.margin) < kTol; }))
          continue;
        const std::size_t within =
            std::count_if(by_pair.begin(), by_pair.end(), [&](Scalar d) { return d <= ask.margin; });
        for (const bool a_first : {true, false}) {
          const std::string at = kind + " direction " + std::to_string(k) + " offset " + std::to_string(offset) +
                                 ask.name() + (a_first ? "" : ", small first") + " (nearest " +
                                 std::to_string(nearest) + ")";
          CollisionResult result;
          const std::size_t n = a_first ? collide(a.get(), tfa, b.get(), tfb, ask.request(), result)
                                        : collide(b.get(), tfb, a.get(), tfa, ask.request(), result);
          ASSERT_EQ(n, std::min(ask.max_contacts, within)) << at;
          EXPECT_LE(result.distance_lower_bound, nearest + kTol) << at;
          for (std::size_t c = 0; c < n; ++c) {
            const Contact& contact = result.getContact(c);
            const int i = a_first ? contact.b1 : contact.b2, j = a_first ? contact.b2 : contact.b1;
            ASSERT_TRUE(i >= 0 && i < int(big.triangles.size()) && j >= 0 && j < nb) << at;
            const Scalar d = by_pair[i * nb + j];
            EXPECT_LE(d, ask.margin + kTol) << at;
            if (ask.contacts) {
              EXPECT_NEAR(contact.penetration_depth, -d, kTol) << at << ", pair " << i << " " << j;
            }
            if (ask.max_contacts == 1) {
              EXPECT_LE(d, (ask.contacts ? nearest : std::max(nearest, Scalar(0))) + kTol)
                  << at << ", pair " << i << " " << j;
            }
          }
          collisions += n > 0;
          ++queries;
        }
      }
    }
  }
}

}  // namespace

TEST(CollisionBounds, OneContactOfTwoMeshesIsTheirNearestPairOfTriangles) {
  const BumpySphere big(6, 8), small(5, 6);  // 96 and 60 triangles
  int collisions = 0, queries = 0;
  expectMeshPairsOfTheLoop<AABB>(big, small, "AABB", collisions, queries);
  expectMeshPairsOfTheLoop<OBB>(big, small, "OBB", collisions, queries);
  expectMeshPairsOfTheLoop<RSS>(big, small, "RSS", collisions, queries);
  expectMeshPairsOfTheLoop<kIOS>(big, small, "kIOS", collisions, queries);
  expectMeshPairsOfTheLoop<OBBRSS>(big, small, "OBBRSS", collisions, queries);
  expectMeshPairsOfTheLoop<KDOP<16>>(big, small, "KDOP16", collisions, queries);
  expectMeshPairsOfTheLoop<KDOP<18>>(big, small, "KDOP18", collisions, queries);
  expectMeshPairsOfTheLoop<KDOP<24>>(big, small, "KDOP24", collisions, queries);
  EXPECT_GT(collisions, queries / 4);
  EXPECT_LT(collisions, queries * 3 / 4);
}
