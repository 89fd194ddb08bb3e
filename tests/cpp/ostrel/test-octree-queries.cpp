// Collision and distance of octrees against every geometry kind, checked against the same queries run on
// the octree's occupied cells one by one, as plain boxes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/hfield/height-field.hpp"
#include "ostrel/octree/octree.hpp"
#include "ostrel/shape/geometric-shapes.hpp"

using namespace ostrel;

namespace {

const Scalar kInf = std::numeric_limits<Scalar>::infinity();

Matrix3s randomRotation() { return Eigen::Quaterniond(Eigen::Vector4d::Random().normalized()).toRotationMatrix(); }

/// A cloud of n points in the cube [-h, h]³; some cells get several points, hence a higher occupancy.
std::shared_ptr<OcTree> randomOctree(int n, Scalar h, Scalar resolution) {
  Matrixx3s points = Matrixx3s::Random(n, 3) * h;
  return makeOctree(points, resolution);
}

/// The surface of a box as a mesh of 12 triangles.
std::shared_ptr<BVHModel<OBBRSS>> boxMesh(const Vec3s& half) {
  auto model = std::make_shared<BVHModel<OBBRSS>>();
  auto corner = [&](int i) {
    return Vec3s((i & 1) ? half[0] : -half[0], (i & 2) ? half[1] : -half[1], (i & 4) ? half[2] : -half[2]);
  };
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  model->beginModel();
  for (const auto& f : faces) {
    model->addTriangle(corner(f[0]), corner(f[1]), corner(f[2]));
    model->addTriangle(corner(f[0]), corner(f[2]), corner(f[3]));
  }
  model->endModel();
  return model;
}

std::shared_ptr<Convex<Triangle>> tetrahedron() {
  auto pts = std::make_shared<std::vector<Vec3s>>(std::vector<Vec3s>{
      Vec3s(0.2, 0, -0.1), Vec3s(-0.1, 0.17, -0.1), Vec3s(-0.1, -0.17, -0.1), Vec3s(0, 0, 0.25)});
  return std::make_shared<Convex<Triangle>>(pts, 4u, std::make_shared<std::vector<Triangle>>(), 0u);
}

std::shared_ptr<HeightField<OBBRSS>> bumpyTerrain() {
  MatrixXs heights(6, 6);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) heights(i, j) = 0.1 * std::sin(1.3 * i + 0.7 * j);
  return std::make_shared<HeightField<OBBRSS>>(0.8, 0.8, heights, -0.2);
}

/// A placed piece of a geometry: the octree's occupied cells as boxes, any other geometry whole.
struct Placed {
  std::shared_ptr<CollisionGeometry> geometry;
  Transform3s tf;
};

std::vector<Placed> pieces(const std::shared_ptr<CollisionGeometry>& g, const Transform3s& tf) {
  const auto octree = std::dynamic_pointer_cast<OcTree>(g);
  if (!octree) return {{g, tf}};
  std::vector<Placed> boxes;
  for (const Vector6s& b : octree->toBoxes())
    boxes.push_back({std::make_shared<Box>(b[3], b[3], b[3]),
                     Transform3s(tf.getRotation(), tf.transform(b.head<3>()))});
  return boxes;
}

/// Contacts and signed distance of two geometries counted piece by piece.
std::pair<std::size_t, Scalar> bruteForce(const std::shared_ptr<CollisionGeometry>& g1, const Transform3s& tf1,
                                          const std::shared_ptr<CollisionGeometry>& g2, const Transform3s& tf2,
                                          const CollisionRequest& crequest) {
  std::size_t contacts = 0;
  Scalar d = kInf;
  for (const Placed& a : pieces(g1, tf1))
    for (const Placed& b : pieces(g2, tf2)) {
      CollisionResult cresult;
      contacts += collide(a.geometry.get(), a.tf, b.geometry.get(), b.tf, crequest, cresult);
      DistanceRequest drequest;
      DistanceResult dresult;
      d = std::min(d, distance(a.geometry.get(), a.tf, b.geometry.get(), b.tf, drequest, dresult));
    }
  return {contacts, d};
}

/// Distance from a point to the nearest occupied cell of an octree.
Scalar distanceToCells(const OcTree& octree, const Transform3s& tf, const Vec3s& p) {
  const Vec3s local = tf.getRotation().transpose() * (p - tf.getTranslation());
  Scalar best = kInf;
  for (const Vector6s& b : octree.toBoxes()) {
    const Vec3s outside = ((local - b.head<3>()).cwiseAbs().array() - b[3] / 2).max(0).matrix();
    best = std::min(best, outside.norm());
  }
  return best;
}

struct Other {
  std::string name;
  std::shared_ptr<CollisionGeometry> geometry;
};

std::vector<Other> everyKind() {
  return {{"sphere", std::make_shared<Sphere>(0.15)},
          {"box", std::make_shared<Box>(0.3, 0.2, 0.25)},
          {"capsule", std::make_shared<Capsule>(0.1, 0.4)},
          {"cylinder", std::make_shared<Cylinder>(0.1, 0.3)},
          {"cone", std::make_shared<Cone>(0.15, 0.3)},
          {"ellipsoid", std::make_shared<Ellipsoid>(0.1, 0.2, 0.15)},
          {"convex", tetrahedron()},
          {"triangle", std::make_shared<TriangleP>(Vec3s(0.2, 0, 0), Vec3s(0, 0.3, 0), Vec3s(0, 0, 0.25))},
          {"halfspace", std::make_shared<Halfspace>(Vec3s(0.3, -0.2, 1), -0.35)},
          {"plane", std::make_shared<Plane>(Vec3s(0.3, -0.2, 1), 0.1)},
          {"mesh", boxMesh(Vec3s(0.15, 0.1, 0.2))},
          {"height field", bumpyTerrain()},
          {"octree", randomOctree(60, 0.2, 0.08)}};
}

}  // namespace

TEST(OcTreeQueries, EveryKindMatchesTheOccupiedCellsOneByOne) {
  // Thresholds, margins and the contact budget all change which cells count; each case must agree with the
  // cells taken one by one as boxes, in both orders.
  struct Case {
    std::string name;
    Scalar occupancy_threshold;  // 0: the tree's own
    Scalar security_margin, break_distance;
    std::size_t num_max_contacts;
  };
  const std::vector<Case> cases = {{"default", 0, 0, 1e-3, 100000},
                                   {"raised threshold", 0.8, 0, 1e-3, 100000},
                                   {"margin", 0, 0.05, 0.02, 100000},
                                   {"negative margin", 0, -0.02, 1e-3, 100000},
                                   {"one contact", 0, 0, 1e-3, 1}};
  std::srand(11);
  const auto octree = randomOctree(300, 0.35, 0.1);
  for (const Case& c : cases) {
    const Scalar own = octree->getOccupancyThres();
    if (c.occupancy_threshold > 0) octree->setOccupancyThres(c.occupancy_threshold);
    ASSERT_GT(octree->toBoxes().size(), 10u) << c.name;
    CollisionRequest request;
    request.num_max_contacts = c.num_max_contacts;
    request.security_margin = c.security_margin;
    request.break_distance = c.break_distance;
    std::size_t touching = 0, apart = 0;
    for (const Other& other : everyKind()) {
      for (int k = 0; k < 6; ++k) {
        const std::string where = c.name + ", " + other.name + " " + std::to_string(k);
        const Transform3s tf1(randomRotation(), Vec3s::Random() * 0.1);
        const Transform3s tf2(randomRotation(), Vec3s::Random().normalized() * (0.2 + 0.2 * k));
        CollisionRequest all = request;
        all.num_max_contacts = 100000;
        const auto expected = bruteForce(octree, tf1, other.geometry, tf2, all);
        const std::size_t want = std::min(expected.first, c.num_max_contacts);
        (expected.first ? touching : apart)++;

        CollisionResult r12, r21;
        const std::size_t n12 = collide(octree.get(), tf1, other.geometry.get(), tf2, request, r12);
        const std::size_t n21 = collide(other.geometry.get(), tf2, octree.get(), tf1, request, r21);
        if (other.geometry->getObjectType() == OT_HFIELD && c.num_max_contacts > 1) {
          // Several contacts of one box with a height field are the contacts of its solid, fewer than the
          // pairs of cells that meet, which the octree's walk gives: the verdicts agree.
          ASSERT_EQ(n12 > 0, want > 0) << where;
          ASSERT_EQ(n21 > 0, want > 0) << where;
        } else {
          ASSERT_EQ(n12, want) << where;
          ASSERT_EQ(n21, want) << where;
        }
        if (want == 0) {
          // A bound of the distance, never above it (overlaps the margin let pass count as zero).
          EXPECT_LE(r12.distance_lower_bound, std::max(expected.second, Scalar(0)) + 1e-9) << where;
        } else {
          const Contact& contact = r12.getContact(0);
          EXPECT_NEAR(contact.normal.norm(), 1, 1e-9) << where;
          EXPECT_EQ(contact.o1, octree.get());
          EXPECT_EQ(contact.o2, other.geometry.get());
          EXPECT_LE(-contact.penetration_depth, c.security_margin + 1e-9) << where;
        }

        DistanceRequest drequest;
        DistanceResult d12, d21;
        const Scalar d = distance(octree.get(), tf1, other.geometry.get(), tf2, drequest, d12);
        EXPECT_NEAR(d, expected.second, 1e-6) << where;
        EXPECT_NEAR(distance(other.geometry.get(), tf2, octree.get(), tf1, drequest, d21), d, 1e-6) << where;
        const Vec3s p1 = d12.nearest_points[0], p2 = d12.nearest_points[1];
        EXPECT_LE((p2 - p1 - d * d12.normal).norm(), 1e-6) << where;
        if (d > 1e-6) {
          // The point on the octree's side lies on an occupied cell; the other result mirrors this one.
          EXPECT_LE(distanceToCells(*octree, tf1, p1), 1e-6) << where;
          EXPECT_LE((d21.normal + d12.normal).norm(), 1e-4) << where;
        }
      }
    }
    // The placements must exercise both outcomes.
    EXPECT_GT(touching, 10u) << c.name;
    EXPECT_GT(apart, 10u) << c.name;
    octree->setOccupancyThres(own);
  }
}

TEST(OcTreeQueries, EmptyAndUnoccupiedTreesTouchNothing) {
  const auto sphere = std::make_shared<Sphere>(0.5);
  Matrixx3s points(1, 3);
  points << 0.05, 0.05, 0.05;
  const auto single = makeOctree(points, 0.1);
  const auto empty = std::make_shared<OcTree>(0.1);
  auto unoccupied = std::make_shared<OcTree>(*single);
  unoccupied->setOccupancyThres(0.99);
  for (const auto& tree : {empty, unoccupied}) {
    CollisionRequest request;
    CollisionResult result;
    EXPECT_EQ(collide(tree.get(), Transform3s(), sphere.get(), Transform3s(), request, result), 0u);
    DistanceRequest drequest;
    DistanceResult dresult;
    EXPECT_EQ(distance(sphere.get(), Transform3s(), tree.get(), Transform3s(), drequest, dresult), kInf);
  }
  // The one cell of the tree, against a sphere over it: the cell's top face at z = 0.1.
  DistanceRequest drequest;
  DistanceResult dresult;
  EXPECT_NEAR(distance(single.get(), Transform3s(), sphere.get(), Transform3s(Vec3s(0.05, 0.05, 1)), drequest, dresult),
              0.4, 1e-9);
  EXPECT_TRUE(dresult.nearest_points[0].isApprox(Vec3s(0.05, 0.05, 0.1)));
  EXPECT_TRUE(dresult.normal.isApprox(Vec3s::UnitZ()));
}

TEST(OcTreeQueries, ObjectsAndFunctorsTakeOctrees) {
  // Collision objects (world boxes from the octree's occupied cells) and the functors answer as the plain
  // queries do.
  std::srand(3);
  const auto octree = randomOctree(200, 0.3, 0.1);
  const auto mesh = boxMesh(Vec3s(0.2, 0.2, 0.2));
  CollisionRequest request;
  request.num_max_contacts = 1000;
  DistanceRequest drequest;
  for (const Scalar x : {0.1, 2.0}) {
    const Transform3s tf1(randomRotation(), Vec3s::Zero()), tf2(Vec3s(x, 0, 0));
    CollisionResult plain, by_objects, by_functor;
    const std::size_t n = collide(octree.get(), tf1, mesh.get(), tf2, request, plain);
    CollisionObject o1(octree, tf1), o2(mesh, tf2);
    EXPECT_EQ(collide(&o1, &o2, request, by_objects), n) << x;
    ComputeCollision functor(octree.get(), mesh.get());
    EXPECT_EQ(functor(tf1, tf2, request, by_functor), n) << x;
    EXPECT_EQ(n > 0, x < 1) << x;

    DistanceResult r_plain, r_objects, r_functor;
    const Scalar d = distance(octree.get(), tf1, mesh.get(), tf2, drequest, r_plain);
    EXPECT_EQ(distance(&o1, &o2, drequest, r_objects), d) << x;
    ComputeDistance dfunctor(octree.get(), mesh.get());
    EXPECT_EQ(dfunctor(tf1, tf2, drequest, r_functor), d) << x;
    EXPECT_TRUE(o1.getAABB().overlap(o2.getAABB()) || d > 0) << x;
  }
}

TEST(OcTreeQueries, ReadTreesAreWalkedWhateverTheirInnerCellsSay) {
  // A stream whose root claims to be free (as a crafted or careless file may) still collides through its
  // occupied leaves: the reader recomputes the inner cells.
  Matrixx3s points(2, 3);
  points << 0.05, 0.05, 0.05, 1.05, 0.05, 0.05;
  const std::vector<std::uint8_t> bytes = makeOctree(points, 0.1)->tobytes();
  std::string stream(bytes.begin(), bytes.end());
  const std::size_t data = stream.find("data\n") + 5;
  const float free_log_odds = -2;
  std::memcpy(&stream[data], &free_log_odds, sizeof(float));
  std::istringstream in(stream);
  const auto tree = readOctree(in);
  const auto sphere = std::make_shared<Sphere>(0.05);
  CollisionRequest request;
  CollisionResult result;
  EXPECT_EQ(collide(tree.get(), Transform3s(), sphere.get(), Transform3s(Vec3s(1.05, 0.05, 0.12)), request, result),
            1u);
}

TEST(OcTreeQueries, PlacementsAndSizesThatAreNotFiniteAreRefused) {
  // A NaN would make every bound of the walk fail, open every pair of cells and report nothing.
  std::srand(2);
  const auto octree = randomOctree(100, 0.3, 0.05);
  const Scalar nan = std::numeric_limits<Scalar>::quiet_NaN();
  Matrix3s bad_rotation = Matrix3s::Identity();
  bad_rotation(1, 2) = nan;
  struct Case {
    std::string name;
    std::shared_ptr<CollisionGeometry> other;
    Transform3s tf;
  };
  // The constructor refuses a radius that is not finite: it is written into the field, as a view writes it.
  const auto nan_sphere = std::make_shared<Sphere>(0.1);
  nan_sphere->radius = nan;
  const std::vector<Case> cases = {{"translation", std::make_shared<Sphere>(0.1), Transform3s(Vec3s(nan, 0, 0))},
                                   {"rotation", boxMesh(Vec3s(0.1, 0.1, 0.1)), Transform3s(bad_rotation)},
                                   {"size", nan_sphere, Transform3s()}};
  for (const Case& c : cases) {
    CollisionRequest request;
    CollisionResult result;
    EXPECT_THROW(collide(octree.get(), Transform3s(), c.other.get(), c.tf, request, result), std::invalid_argument)
        << c.name;
    DistanceRequest drequest;
    DistanceResult dresult;
    EXPECT_THROW(distance(c.other.get(), c.tf, octree.get(), Transform3s(), drequest, dresult), std::invalid_argument)
        << c.name;
  }
}
