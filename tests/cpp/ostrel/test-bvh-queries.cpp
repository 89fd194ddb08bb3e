// Queries that walk bounding-volume hierarchies, against plain loops over every triangle: distances at every
// range with and without tolerated errors, and collision verdicts with and without contact computation.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/narrowphase/shape-pairs.hpp"
#include "bumpy-sphere.hpp"

using namespace ostrel;
using ostrel::fixtures::BumpySphere;

namespace {

/// The diagonal of the bumpy sphere's bounding box.
const Scalar kDiagonal = 2 * std::sqrt(3.) * 1.15;

struct Tolerance {
  Scalar rel, abs;
};

/// The distance of the mesh (of volume BV) to `other` placed at each range, in a few directions, against the
/// loop over every triangle: exact without tolerance, else never farther than the tolerance allows.
template <typename BV>
void expectDistancesOfTheLoop(const BumpySphere& mesh, const CollisionGeometry& other, const std::string& name) {
  const auto model = mesh.template model<BV>();
  std::mt19937 rng(3);
  std::normal_distribution<Scalar> gauss;
  const Transform3s tf_mesh(Eigen::AngleAxisd(0.4, Vec3s(1, 2, 3).normalized()).matrix(), Vec3s(0.2, -0.1, 0.3));
  for (const Scalar range : {0., 0.05, 0.3, 1., 10., 100.})
    for (int k = 0; k < 3; ++k) {
      const Vec3s dir = Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized();
      const Matrix3s R = Eigen::AngleAxisd(gauss(rng), Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized()).matrix();
      // Range 0 puts the other geometry across the surface; the others measure from the bounding sphere.
      const Scalar centre = range == 0 ? 1.0 : 1.15 + range * kDiagonal;
      const Transform3s tf_other(R, tf_mesh.getTranslation() + dir * centre);
      const Scalar expected = mesh.bruteForce(tf_mesh, other, tf_other);
      const std::string where = name + " range " + std::to_string(range) + " direction " + std::to_string(k);
      for (const Tolerance tol : {Tolerance{0, 0}, Tolerance{0.1, 0}, Tolerance{0, 0.05}, Tolerance{0.05, 0.02}}) {
        DistanceRequest request(true, tol.rel, tol.abs);
        DistanceResult result;
        const Scalar d = distance(model.get(), tf_mesh, &other, tf_other, request, result);
        const std::string at = where + " rel " + std::to_string(tol.rel) + " abs " + std::to_string(tol.abs);
        ASSERT_GE(result.b1, 0) << at;
        ASSERT_LT(result.b1, int(mesh.triangles.size())) << at;
        EXPECT_GE(d, expected - 1e-9) << at;
        if (tol.rel == 0 && tol.abs == 0) {
          EXPECT_NEAR(d, expected, 1e-9) << at;
        } else if (expected > 0) {
          EXPECT_LE(d, expected * (1 + tol.rel) + tol.abs + 1e-9) << at;
        } else {
          EXPECT_NEAR(d, expected, 1e-9) << at;  // overlaps are always searched for the deepest
        }
        // The points are as far apart as reported, along the normal.
        EXPECT_LE((result.nearest_points[1] - result.nearest_points[0] - d * result.normal).norm(), 1e-7) << at;
      }
    }
}

}  // namespace

TEST(BVHDistance, MeshAgainstShapesMatchesTheLoopOverTrianglesAtEveryRange) {
  const BumpySphere mesh(20, 28);  // 1120 triangles
  const Sphere sphere(0.1);
  const Capsule capsule(0.08, 0.5);
  const Box box(0.3, 0.1, 0.2);
  const Ellipsoid ellipsoid(0.2, 0.1, 0.15);
  const struct {
    const char* name;
    const CollisionGeometry* shape;
  } shapes[] = {{"sphere", &sphere}, {"capsule", &capsule}, {"box", &box}, {"ellipsoid", &ellipsoid}};
  for (const auto& s : shapes) {
    expectDistancesOfTheLoop<OBBRSS>(mesh, *s.shape, std::string("OBBRSS ") + s.name);
    expectDistancesOfTheLoop<RSS>(mesh, *s.shape, std::string("RSS ") + s.name);
    expectDistancesOfTheLoop<OBB>(mesh, *s.shape, std::string("OBB ") + s.name);
    expectDistancesOfTheLoop<AABB>(mesh, *s.shape, std::string("AABB ") + s.name);
    expectDistancesOfTheLoop<kIOS>(mesh, *s.shape, std::string("kIOS ") + s.name);
    expectDistancesOfTheLoop<KDOP<16>>(mesh, *s.shape, std::string("KDOP16 ") + s.name);
    expectDistancesOfTheLoop<KDOP<18>>(mesh, *s.shape, std::string("KDOP18 ") + s.name);
    expectDistancesOfTheLoop<KDOP<24>>(mesh, *s.shape, std::string("KDOP24 ") + s.name);
  }
}

TEST(BVHDistance, MeshAgainstMeshMatchesTheLoopOverTriangles) {
  const BumpySphere mesh(8, 12);  // 192 triangles
  const auto other = BumpySphere(6, 8).model<OBBRSS>();
  expectDistancesOfTheLoop<OBBRSS>(mesh, *other, "OBBRSS mesh");
  expectDistancesOfTheLoop<RSS>(mesh, *other, "RSS mesh");
  expectDistancesOfTheLoop<OBB>(mesh, *other, "OBB mesh");
  expectDistancesOfTheLoop<AABB>(mesh, *other, "AABB mesh");
  expectDistancesOfTheLoop<kIOS>(mesh, *other, "kIOS mesh");
  expectDistancesOfTheLoop<KDOP<24>>(mesh, *other, "KDOP24 mesh");
  // Both meshes of the same kind, the other one turned: its volumes are then placed, not used as stored.
  expectDistancesOfTheLoop<AABB>(mesh, *BumpySphere(6, 8).model<AABB>(), "AABB mesh against AABB mesh");
  expectDistancesOfTheLoop<KDOP<16>>(mesh, *BumpySphere(6, 8).model<KDOP<16>>(), "KDOP16 mesh against KDOP16 mesh");
}

TEST(Collide, WithoutContactsTheVerdictIsThatWithContacts) {
  // Every pair kind, overlapping, touching within the margin and apart: the same contacts (pair and
  // primitives) with contacts off as with them on, only without depth, normal or points.
  const auto mesh = BumpySphere(8, 12).model<OBBRSS>();
  auto points = std::make_shared<std::vector<Vec3s>>();
  std::mt19937 rng(11);
  std::normal_distribution<Scalar> gauss;
  for (int i = 0; i < 30; ++i) points->push_back(Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized() * 0.4);
  const auto convex = std::make_shared<Convex<Triangle>>(points, 30u, std::make_shared<std::vector<Triangle>>(), 0u);
  const std::vector<std::shared_ptr<CollisionGeometry>> geometries = {
      std::make_shared<Sphere>(0.4),          std::make_shared<Box>(0.8, 0.5, 0.6),
      std::make_shared<Capsule>(0.3, 0.6),    std::make_shared<Cylinder>(0.35, 0.7),
      std::make_shared<Cone>(0.4, 0.8),       std::make_shared<Ellipsoid>(0.45, 0.3, 0.35),
      convex,                                 mesh};
  std::uniform_real_distribution<Scalar> range(0, 2.5);
  int collisions = 0, total = 0;
  for (std::size_t i = 0; i < geometries.size(); ++i)
    for (std::size_t j = i; j < geometries.size(); ++j)
      for (const Scalar margin : {0., 0.1, -0.05})
        for (int k = 0; k < 25; ++k) {
          const Vec3s dir = Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized();
          const Matrix3s R =
              Eigen::AngleAxisd(gauss(rng), Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized()).matrix();
          const Transform3s tf2(R, dir * range(rng));
          CollisionRequest with, without;
          with.security_margin = without.security_margin = margin;
          with.num_max_contacts = without.num_max_contacts = 3;
          without.enable_contact = false;
          CollisionResult r_with, r_without;
          const std::size_t n = collide(geometries[i].get(), Transform3s(), geometries[j].get(), tf2, with, r_with);
          const std::string at = "pair " + std::to_string(i) + "-" + std::to_string(j) + " margin " +
                                 std::to_string(margin) + " case " + std::to_string(k);
          ASSERT_EQ(collide(geometries[i].get(), Transform3s(), geometries[j].get(), tf2, without, r_without), n)
              << at;
          for (std::size_t c = 0; c < n; ++c) {
            const Contact& a = r_with.getContact(c);
            const Contact& b = r_without.getContact(c);
            EXPECT_EQ(b.o1.get(), geometries[i].get()) << at;
            EXPECT_EQ(b.o2.get(), geometries[j].get()) << at;
            EXPECT_EQ(std::make_pair(a.b1, a.b2), std::make_pair(b.b1, b.b2)) << at;
            EXPECT_EQ(b.normal, Vec3s::Zero()) << at;
            EXPECT_EQ(b.penetration_depth, 0) << at;
          }
          // The bound holds in both modes: below the margin on contact, and the same when apart.
          if (n > 0) {
            EXPECT_LE(r_without.distance_lower_bound, std::max(margin, 0.) + 1e-9) << at;
          } else {
            EXPECT_EQ(r_without.distance_lower_bound, r_with.distance_lower_bound) << at;
          }
          collisions += n > 0;
          ++total;
        }
  // The table holds both verdicts in good number.
  EXPECT_GT(collisions, total / 5);
  EXPECT_LT(collisions, total * 4 / 5);
}

/// Every pair of triangles of the two meshes (a's, b's) within the margin, tested one by one.
template <typename BV>
std::set<std::pair<int, int>> pairsOfTheLoop(const BVHModel<BV>& a, const Transform3s& tfa, const BVHModel<BV>& b,
                                             const Transform3s& tfb, Scalar margin) {
  std::set<std::pair<int, int>> pairs;
  CollisionRequest request;
  request.security_margin = margin;
  request.enable_contact = false;
  for (std::size_t i = 0; i < a.tri_indices->size(); ++i)
    for (std::size_t j = 0; j < b.tri_indices->size(); ++j) {
      const Triangle &s = (*a.tri_indices)[i], &t = (*b.tri_indices)[j];
      const TriangleP ta((*a.vertices)[s[0]], (*a.vertices)[s[1]], (*a.vertices)[s[2]]);
      const TriangleP tb((*b.vertices)[t[0]], (*b.vertices)[t[1]], (*b.vertices)[t[2]]);
      CollisionResult result;
      if (collide(&ta, tfa, &tb, tfb, request, result) > 0) pairs.emplace(int(i), int(j));
    }
  return pairs;
}

/// Mesh against mesh, overlapping, about touching and apart, with and without a margin: the walk reports
/// every pair of triangles that the loop finds and no other, and when apart a bound below the distance.
template <typename BV>
void expectPairsOfTheLoop(const std::string& name) {
  const BumpySphere big(6, 8), small(5, 6);
  const auto a = big.model<BV>(), b = small.model<BV>();
  std::mt19937 rng(5);
  std::normal_distribution<Scalar> gauss;
  const Transform3s tfa(Eigen::AngleAxisd(0.3, Vec3s(1, -2, 1).normalized()).matrix(), Vec3s(0.1, 0.2, -0.1));
  for (const Scalar centre : {1.0, 2.0, 2.6})
    for (int k = 0; k < 2; ++k) {
      const Vec3s dir = Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized();
      const Transform3s tfb(Eigen::AngleAxisd(gauss(rng), Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized()).matrix(),
                            tfa.getTranslation() + dir * centre);
      for (const Scalar margin : {0., 0.05}) {
        const std::string at = name + " centre " + std::to_string(centre) + " direction " + std::to_string(k) +
                               " margin " + std::to_string(margin);
        const std::set<std::pair<int, int>> expected = pairsOfTheLoop(*a, tfa, *b, tfb, margin);
        CollisionRequest request;
        request.security_margin = margin;
        request.enable_contact = false;
        request.num_max_contacts = 100000;
        CollisionResult result;
        collide(a.get(), tfa, b.get(), tfb, request, result);
        std::set<std::pair<int, int>> got;
        for (std::size_t c = 0; c < result.numContacts(); ++c)
          EXPECT_TRUE(got.emplace(result.getContact(c).b1, result.getContact(c).b2).second) << at << ": twice";
        EXPECT_EQ(got, expected) << at;
        if (expected.empty()) {
          EXPECT_LE(result.distance_lower_bound, big.bruteForce(tfa, *b, tfb) + 1e-9) << at;
        }
        if (centre == 1.0) {
          EXPECT_FALSE(expected.empty()) << at;
        }
        if (centre == 2.6) {
          EXPECT_TRUE(expected.empty()) << at;
        }
      }
    }
}

TEST(Collide, MeshAgainstMeshFindsThePairsOfTheLoopOverTriangles) {
  expectPairsOfTheLoop<OBBRSS>("OBBRSS");
  expectPairsOfTheLoop<OBB>("OBB");
  expectPairsOfTheLoop<RSS>("RSS");
  expectPairsOfTheLoop<AABB>("AABB");
}

TEST(Collide, MeshPairsOnSeveralThreadsAtOnceAnswerAsOnOne) {
  // The walks keep their placed boxes and their front in rooms the thread lends from one query to the next:
  // queries run at once on several threads, each mesh larger than those rooms, answer as they do alone.
  const BumpySphere big(24, 32), small(20, 24);  // 1536 and 960 triangles
  const auto a = big.model<OBBRSS>(), b = small.model<OBBRSS>();
  std::mt19937 rng(5);
  std::normal_distribution<Scalar> gauss;
  std::vector<Transform3s> placements;
  for (int k = 0; k < 12; ++k) {
    const Matrix3s R = Eigen::AngleAxisd(gauss(rng), Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized()).matrix();
    placements.emplace_back(R, Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized() * (1.4 + 1.0 * k / 12));
  }
  auto answers = [&](std::vector<Scalar>& out) {
    out.clear();
    int colliding = 0;
    for (const Transform3s& tf : placements) {
      CollisionRequest request;
      request.security_margin = 0.01;
      CollisionResult result;
      const std::size_t n = collide(a.get(), Transform3s(), b.get(), tf, request, result);
      colliding += n > 0;
      out.push_back(Scalar(n));
      out.push_back(result.distance_lower_bound);
      if (n > 0) {
        out.push_back(result.getContact(0).penetration_depth);
        out.push_back(Scalar(result.getContact(0).b1));
        out.push_back(Scalar(result.getContact(0).b2));
      }
      DistanceResult apart;
      out.push_back(distance(a.get(), Transform3s(), b.get(), tf, DistanceRequest(), apart));
    }
    return colliding;
  };
  std::vector<Scalar> alone;
  const int colliding = answers(alone);
  ASSERT_GT(colliding, 3);
  ASSERT_LT(colliding, int(placements.size()));
  std::vector<std::vector<Scalar>> seen(4);
  std::vector<std::thread> threads;
  for (auto& s : seen)
    threads.emplace_back([&, out = &s] {
      std::vector<Scalar> round;
      for (int r = 0; r < 3; ++r) {
        answers(round);
        if (round != alone) break;
      }
      *out = round;
    });
  for (std::thread& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, alone);
}

TEST(ShapePairs, SphereAgainstTriangleMatchesGJKAndEPA) {
  // The closed form against the general solver, apart and overlapping, in both orders.
  std::mt19937 rng(17);
  std::normal_distribution<Scalar> gauss;
  const TriangleP tri(Vec3s(0, 0, 0), Vec3s(1, 0.1, 0), Vec3s(0.2, 0.8, 0.1));
  GJKSolver solver;
  for (int k = 0; k < 200; ++k) {
    const Sphere sphere(0.05 + 0.3 * std::abs(gauss(rng)));
    const Transform3s tf_tri(Eigen::AngleAxisd(gauss(rng), Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized()).matrix(),
                             Vec3s(gauss(rng), gauss(rng), gauss(rng)) * 0.1);
    const Transform3s tf_sphere(Vec3s(Vec3s(0.4, 0.3, 0) + Vec3s(gauss(rng), gauss(rng), gauss(rng)) * 0.4));
    details::Witness exact, general, swapped;
    details::shapePair(sphere, tf_sphere, tri, tf_tri, solver, true, exact);
    details::gjkPair(sphere, tf_sphere, tri, tf_tri, solver, true, general);
    details::shapePair(tri, tf_tri, sphere, tf_sphere, solver, true, swapped);
    const std::string at = "case " + std::to_string(k);
    EXPECT_NEAR(exact.distance, general.distance, 1e-7) << at;
    EXPECT_NEAR(exact.normal.norm(), 1, 1e-12) << at;
    EXPECT_LE((exact.p2 - exact.p1 - exact.distance * exact.normal).norm(), 1e-9) << at;
    EXPECT_EQ(swapped.distance, exact.distance) << at;
    EXPECT_LE((swapped.normal + exact.normal).norm(), 1e-12) << at;
    if (std::abs(exact.distance) > 1e-6) {
      EXPECT_LE((exact.normal - general.normal).norm(), 1e-5) << at;
    }
  }
}

TEST(Collide, MeshContactsAreThoseOfTheirTriangles) {
  // Every shape kind and a mesh against a small mesh, in both orders, across its surface: each contact, and
  // the distance, is that of the one triangle queried alone as a TriangleP in the same order.
  const BumpySphere bumpy(6, 8);
  const auto mesh = bumpy.model<OBBRSS>();
  const auto other_mesh = BumpySphere(4, 5).model<OBBRSS>();
  auto points = std::make_shared<std::vector<Vec3s>>();
  std::mt19937 rng(23);
  std::normal_distribution<Scalar> gauss;
  for (int i = 0; i < 20; ++i) points->push_back(Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized() * 0.3);
  const std::vector<std::pair<std::string, std::shared_ptr<CollisionGeometry>>> others = {
      {"sphere", std::make_shared<Sphere>(0.3)},
      {"box", std::make_shared<Box>(0.5, 0.3, 0.4)},
      {"capsule", std::make_shared<Capsule>(0.15, 0.6)},
      {"cylinder", std::make_shared<Cylinder>(0.2, 0.5)},
      {"cone", std::make_shared<Cone>(0.25, 0.5)},
      {"ellipsoid", std::make_shared<Ellipsoid>(0.3, 0.2, 0.25)},
      {"convex", std::make_shared<Convex<Triangle>>(points, 20u, std::make_shared<std::vector<Triangle>>(), 0u)},
      {"triangle", std::make_shared<TriangleP>(Vec3s(-0.3, -0.2, 0), Vec3s(0.3, -0.1, 0.05), Vec3s(0, 0.3, -0.05))},
      {"halfspace", std::make_shared<Halfspace>(Vec3s(0, 0, 1), -0.9)},
      {"plane", std::make_shared<Plane>(Vec3s(0, 0, 1), 0.95)},
      {"mesh", other_mesh}};
  auto triangleOf = [](const BVHModel<OBBRSS>& m, int k) {
    const Triangle& t = (*m.tri_indices)[k];
    return std::make_shared<TriangleP>((*m.vertices)[t[0]], (*m.vertices)[t[1]], (*m.vertices)[t[2]]);
  };
  // The piece of a geometry that a contact names: its triangle for a mesh, the geometry itself otherwise.
  auto piece = [&](const std::shared_ptr<CollisionGeometry>& g, int k) -> std::shared_ptr<CollisionGeometry> {
    if (g.get() == mesh.get()) return triangleOf(*mesh, k);
    if (g.get() == other_mesh.get()) return triangleOf(*other_mesh, k);
    return g;
  };
  int contacts = 0;
  for (const auto& [name, other] : others)
    for (int k = 0; k < 12; ++k) {
      const Vec3s dir = Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized();
      const Matrix3s R = Eigen::AngleAxisd(gauss(rng), Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized()).matrix();
      const Transform3s tf_mesh(Eigen::AngleAxisd(0.3, Vec3s(1, 2, 0).normalized()).matrix(), Vec3s(0.1, 0, -0.2));
      const Transform3s tf_other(R, tf_mesh.getTranslation() + dir * (1.0 + 0.1 * gauss(rng)));
      for (const bool mesh_first : {true, false}) {
        const std::shared_ptr<CollisionGeometry> g1 = mesh_first ? mesh : other, g2 = mesh_first ? other : mesh;
        const Transform3s &tf1 = mesh_first ? tf_mesh : tf_other, &tf2 = mesh_first ? tf_other : tf_mesh;
        const std::string at = name + (mesh_first ? " after" : " before") + " the mesh, case " + std::to_string(k);
        CollisionRequest request;
        request.num_max_contacts = 1000;
        CollisionResult result;
        collide(g1.get(), tf1, g2.get(), tf2, request, result);
        for (std::size_t c = 0; c < result.numContacts(); ++c) {
          const Contact& contact = result.getContact(c);
          CollisionResult alone;
          ASSERT_EQ(collide(piece(g1, contact.b1).get(), tf1, piece(g2, contact.b2).get(), tf2, request, alone), 1u)
              << at;
          EXPECT_NEAR(contact.penetration_depth, alone.getContact(0).penetration_depth, 1e-9) << at;
          EXPECT_LE((contact.normal - alone.getContact(0).normal).norm(), 1e-9) << at;
          ++contacts;
        }
        DistanceRequest drequest;
        DistanceResult dresult, dalone;
        const Scalar d = distance(g1.get(), tf1, g2.get(), tf2, drequest, dresult);
        EXPECT_NEAR(d, distance(piece(g1, dresult.b1).get(), tf1, piece(g2, dresult.b2).get(), tf2, drequest, dalone),
                    1e-9)
            << at;
        EXPECT_LE((dresult.normal - dalone.normal).norm(), 1e-9) << at;
      }
    }
  EXPECT_GT(contacts, 200);
}

TEST(Collide, SphereAgainstMeshMatchesTheLoopOverTriangles) {
  // A ball at every range from a mesh, as the ball's own walk answers it (it may settle a verdict before the
  // trees are built): the triangles within the margin are those the loop finds, each reported once, and
  // apart (a margin of at least zero) the bound lies above the margin and below the distance.
  const BumpySphere bumpy(10, 14);
  const auto mesh = bumpy.model<OBBRSS>();
  const Transform3s tf_mesh(Eigen::AngleAxisd(0.7, Vec3s(1, -1, 2).normalized()).matrix(), Vec3s(0.2, -0.1, 0.3));
  std::mt19937 rng(29);
  std::normal_distribution<Scalar> gauss;
  std::uniform_real_distribution<Scalar> range(0.8, 2.2);
  int hits = 0, misses = 0;
  for (const Scalar radius : {0.03, 0.3})
    for (const Scalar margin : {0., 0.05, -0.02})
      for (int k = 0; k < 40; ++k) {
        const Sphere ball(radius);
        const Transform3s tf_ball(Vec3s(tf_mesh.getTranslation() + Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized() * range(rng)));
        std::set<int> within;
        Scalar nearest = std::numeric_limits<Scalar>::infinity();
        for (std::size_t t = 0; t < bumpy.triangles.size(); ++t) {
          const Triangle& tri = bumpy.triangles[t];
          const TriangleP piece(bumpy.vertices[tri[0]], bumpy.vertices[tri[1]], bumpy.vertices[tri[2]]);
          DistanceResult alone;
          const Scalar d = distance(&piece, tf_mesh, &ball, tf_ball, DistanceRequest(), alone);
          nearest = std::min(nearest, d);
          if (d <= margin) within.insert(int(t));
        }
        for (const bool contacts : {true, false}) {
          CollisionRequest request;
          request.security_margin = margin;
          request.num_max_contacts = 10000;
          request.enable_contact = contacts;
          CollisionResult result;
          const std::size_t n = collide(mesh.get(), tf_mesh, &ball, tf_ball, request, result);
          const std::string at = "radius " + std::to_string(radius) + " margin " + std::to_string(margin) + " case " +
                                 std::to_string(k) + (contacts ? "" : " without contacts");
          std::set<int> reported;
          for (std::size_t c = 0; c < n; ++c) reported.insert(result.getContact(c).b1);
          EXPECT_EQ(reported.size(), n) << at;
          EXPECT_EQ(reported, within) << at << " (nearest " << nearest << ")";
          if (n == 0 && margin >= 0) {  // (pruned pairs' bounds are reported from zero up)
            EXPECT_GT(result.distance_lower_bound, margin - 1e-12) << at;
            EXPECT_LE(result.distance_lower_bound, nearest + 1e-12) << at;
          }
          (n ? hits : misses) += 1;
        }
      }
  EXPECT_GT(hits, 40);
  EXPECT_GT(misses, 40);
}

TEST(BVHDistance, SphereFarOverAFlatFaceMatchesTheLoopOverTriangles) {
  // A link of a CAD make (12,600 triangles): a cylinder whose caps are fans of slivers round a small hole and
  // whose rims are fillets of small triangles. Far above a cap (along its axis, and a little off it, the link
  // turned), all of the cap and its fillet lie within a hair of the nearest distance: the walk then cuts the
  // volumes by the link's support plane. The distance and the points are the loop's, for every volume kind.
  std::vector<Vec3s> vertices;
  std::vector<Triangle> triangles;
  const int around = 150, fillet = 19;
  const Scalar r = 0.045, h = 0.05, f = 0.004;
  std::vector<unsigned> rings;
  auto ring = [&](Scalar radius, Scalar z) {
    rings.push_back(unsigned(vertices.size()));
    for (int j = 0; j < around; ++j)
      vertices.emplace_back(radius * std::cos(2 * M_PI * j / around), radius * std::sin(2 * M_PI * j / around), z);
  };
  ring(0.002, 0);
  for (int k = 0; k <= fillet; ++k) ring(r - f + f * std::sin(0.5 * M_PI * k / fillet), f - f * std::cos(0.5 * M_PI * k / fillet));
  for (int k = 0; k <= fillet; ++k) ring(r - f + f * std::cos(0.5 * M_PI * k / fillet), h - f + f * std::sin(0.5 * M_PI * k / fillet));
  ring(0.002, h);
  for (std::size_t k = 0; k + 1 < rings.size(); ++k)
    for (int j = 0; j < around; ++j) {
      const unsigned a = rings[k] + j, b = rings[k] + (j + 1) % around, c = rings[k + 1] + (j + 1) % around,
                     d = rings[k + 1] + j;
      triangles.emplace_back(a, b, c);
      triangles.emplace_back(a, c, d);
    }
  const Sphere ball(0.005);
  const Transform3s tf_mesh(Eigen::AngleAxisd(0.9, Vec3s(2, -1, 1).normalized()).matrix(), Vec3s(0.3, 0.1, -0.2));
  std::vector<std::pair<std::string, std::shared_ptr<BVHModelBase>>> models = {
      {"OBBRSS", std::make_shared<BVHModel<OBBRSS>>()}, {"OBB", std::make_shared<BVHModel<OBB>>()},
      {"RSS", std::make_shared<BVHModel<RSS>>()},       {"AABB", std::make_shared<BVHModel<AABB>>()},
      {"kIOS", std::make_shared<BVHModel<kIOS>>()},     {"KDOP18", std::make_shared<BVHModel<KDOP<18>>>()}};
  for (auto& m : models) {
    m.second->beginModel();
    m.second->addSubModel(vertices, triangles);
    m.second->endModel();
  }
  for (const Scalar range : {1.0, 1000.0})
    for (const Vec3s& local : {Vec3s(0, 0, 1), Vec3s(0, 0, -1), Vec3s(0.01, -0.02, 1).normalized(), Vec3s(0.3, 0.2, -1).normalized()}) {
      const Vec3s centre = tf_mesh.transform(Vec3s(0, 0, h / 2) + (h + range) * local);
      const Transform3s tf_ball(centre);
      Scalar expected = std::numeric_limits<Scalar>::infinity();
      for (const Triangle& t : triangles) {
        const TriangleP piece(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
        DistanceResult alone;
        expected = std::min(expected, distance(&piece, tf_mesh, &ball, tf_ball, DistanceRequest(), alone));
      }
      for (const auto& [kind, model] : models) {
        DistanceResult result;
        const Scalar d = distance(model.get(), tf_mesh, &ball, tf_ball, DistanceRequest(), result);
        const std::string at = kind + " range " + std::to_string(range) + " towards " + std::to_string(local[0]) + " " +
                               std::to_string(local[1]) + " " + std::to_string(local[2]);
        EXPECT_NEAR(d, expected, 1e-12 * (1 + range)) << at;
        EXPECT_LE((result.nearest_points[1] - result.nearest_points[0] - d * result.normal).norm(), 1e-9 * (1 + range)) << at;
        EXPECT_NEAR((result.nearest_points[1] - centre).norm(), ball.radius, 1e-9 * (1 + range)) << at;
      }
    }
}
