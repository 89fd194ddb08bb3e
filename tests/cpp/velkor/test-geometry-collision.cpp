// Collision tests and distances over a whole geometry model against the narrow-phase calls, and the
// refusals of bad pair indices and of a geometry data of another model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/shape/box.hpp"
#include "ostrel/shape/sphere.hpp"
#include "velkor/algorithm/geometry-collision.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/multibody/sample-geometry-models.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace geometry_collision_tests {

using namespace velkor;

// The order of the steps matters: the geometries attach to the joints of a filled model, and pairs
// can only be formed among objects already added.
struct Humanoid {
  Model model;
  GeometryModel geom_model;
  Humanoid() {
    buildModels::humanoid(model);
    buildModels::humanoidGeometries(model, geom_model);
    geom_model.addAllCollisionPairs();
  }
};

ostrel::Transform3s toTransform(const SE3& M) { return ostrel::Transform3s(M.rotation(), M.translation()); }

// Recomputes each active pair directly from the placements that the whole-model calls leave in
// geom_data.oMg, then compares flags, distances, the first colliding pair and the smallest
// distance.
TEST(GeometryCollision, WholeModelPassesEqualTheNarrowPhaseOverActivePairs) {
  Humanoid h;
  Data data(h.model);
  GeometryData geom_data(h.geom_model);
  // Pairs 0, 5, 10 and so on are switched off, so a pass that ignored the activity flags could
  // report an index or a distance that the reference loop skips.
  for (std::size_t k = 0; k < h.geom_model.collisionPairs.size(); k += 5) geom_data.deactivateCollisionPair(k);
  std::srand(11);
  int with_collision = 0;
  for (int trial = 0; trial < 10; ++trial) {
    const Eigen::VectorXd q = randomConfiguration(h.model, -Eigen::VectorXd::Ones(h.model.nq),
                                                  Eigen::VectorXd::Ones(h.model.nq));
    // Both passes run on the same q before the reference loop, so the placements read below belong
    // to both sets of results.
    const bool colliding = computeCollisions(h.model, data, h.geom_model, geom_data, q);
    const std::size_t nearest = computeDistances(h.model, data, h.geom_model, geom_data, q);
    bool expected = false;
    std::size_t first = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < h.geom_model.collisionPairs.size(); ++k) {
      if (!geom_data.activeCollisionPairs[k]) continue;
      const CollisionPair& pair = h.geom_model.collisionPairs[k];
      const ostrel::CollisionGeometry* g1 = h.geom_model.geometryObjects[pair.first].geometry.get();
      const ostrel::CollisionGeometry* g2 = h.geom_model.geometryObjects[pair.second].geometry.get();
      const ostrel::Transform3s tf1 = toTransform(geom_data.oMg[pair.first]);
      const ostrel::Transform3s tf2 = toTransform(geom_data.oMg[pair.second]);
      // A copy, so that the reference call works from the pair's settings without touching the
      // request stored in geom_data.
      ostrel::CollisionRequest request = geom_data.collisionRequests[k];
      ostrel::CollisionResult result;
      const bool pair_colliding = ostrel::collide(g1, tf1, g2, tf2, request, result) > 0;
      EXPECT_EQ(geom_data.collisionResults[k].isCollision(), pair_colliding) << "pair " << k;
      // Must come before the update of expected: first is recorded only while no earlier pair has
      // collided, and in the other order it would stay 0.
      if (pair_colliding && !expected) first = k;
      expected = expected || pair_colliding;
      ostrel::DistanceResult distance_result;
      const double d = ostrel::distance(g1, tf1, g2, tf2, geom_data.distanceRequests[k], distance_result);
      EXPECT_NEAR(geom_data.distanceResults[k].min_distance, d, 1e-9) << "pair " << k;
      if (d < best) best = d;
    }
    EXPECT_EQ(colliding, expected);
    // The index is compared only after a collision, because a pass that finds none leaves
    // collisionPairIndex at its old value.
    if (expected) {
      EXPECT_EQ(geom_data.collisionPairIndex, first);
      ++with_collision;
    }
    // The number of pairs is what computeDistances returns when no pair is eligible, so this also
    // guards the indexing on the next line.
    ASSERT_LT(nearest, h.geom_model.collisionPairs.size());
    // Compares distances and not indices, so two pairs at practically the same distance can't fail
    // the test.
    EXPECT_NEAR(geom_data.distanceResults[nearest].min_distance, best, 1e-9);
  }
  // Without at least one colliding trial the check of the first colliding index would never have
  // run.
  EXPECT_GT(with_collision, 0);
}

TEST(GeometryCollision, BadPairIndexAndDataOfAnotherModelAreRefused) {
  // Both models are built by the same steps, so the refusals below show that data of matching size
  // is not enough: it must belong to the model passed in.
  Humanoid h, other;
  GeometryData geom_data(h.geom_model);
  // Valid indices run from 0 to npairs - 1, so npairs is the smallest bad one.
  const PairIndex npairs = h.geom_model.collisionPairs.size();
  EXPECT_THROW(computeCollision(h.geom_model, geom_data, npairs), std::invalid_argument);
  EXPECT_THROW(computeDistance(h.geom_model, geom_data, npairs), std::invalid_argument);
  EXPECT_THROW(computeCollision(other.geom_model, geom_data, 0), std::invalid_argument);
  EXPECT_THROW(computeCollisions(other.geom_model, geom_data), std::invalid_argument);
  EXPECT_THROW(computeDistances(other.geom_model, geom_data), std::invalid_argument);
  // The same data with its own model is accepted, so the refusals above come from the arguments
  // and not from the state of the data.
  EXPECT_NO_THROW(computeCollisions(h.geom_model, geom_data));
}

// Three unit spheres on the universe along x: a-b overlap, b-c overlap, a-c apart; pairs (a,b), (a,c), (b,c).
struct ThreeSpheres {
  GeometryModel geom_model;
  ThreeSpheres() {
    // With radius 1 two spheres touch at a centre distance of 2: neighbours at 1.5 overlap by 0.5,
    // while a and c at 3.0 leave a gap of 1.0.
    const double xs[] = {0.0, 1.5, 3.0};
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
      geom_model.addGeometryObject(GeometryObject(names[i], 0, SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(xs[i], 0, 0)),
                                                  std::make_shared<ostrel::Sphere>(1.0)));
    geom_model.addCollisionPair(CollisionPair(0, 1));
    geom_model.addCollisionPair(CollisionPair(0, 2));
    geom_model.addCollisionPair(CollisionPair(1, 2));
  }
  // Stands in for the kinematics: the spheres sit on joint 0, the universe, so their placements
  // are already world placements. Needed before any query, as new data holds identities and would
  // stack all three at the origin.
  void place(GeometryData& geom_data) const {
    for (std::size_t i = 0; i < 3; ++i) geom_data.oMg[i] = geom_model.geometryObjects[i].placement;
  }
};

TEST(GeometryCollision, StopFlagSkippedPairsAndRequestBound) {
  ThreeSpheres s;
  GeometryData geom_data(s.geom_model);
  s.place(geom_data);
  // With the stop flag the pass ends at pair 0, (a,b), and pair 2 keeps the empty result it was
  // built with.
  EXPECT_TRUE(computeCollisions(s.geom_model, geom_data, true));
  EXPECT_EQ(geom_data.collisionPairIndex, 0u);
  EXPECT_FALSE(geom_data.collisionResults[2].isCollision());  // not tested after the first collision
  EXPECT_TRUE(computeCollisions(s.geom_model, geom_data));
  EXPECT_TRUE(geom_data.collisionResults[2].isCollision());
  EXPECT_FALSE(geom_data.collisionResults[1].isCollision());
  // The pass itself writes this bound into the stored request, just above the security margin.
  EXPECT_DOUBLE_EQ(geom_data.collisionRequests[0].distance_upper_bound,
                   geom_data.collisionRequests[0].security_margin + 1e-6);

  GeometryData skipping(s.geom_model);
  s.place(skipping);
  // With (a,b) inactive and (a,c) apart, the first collision is (b,c), index 2.
  skipping.deactivateCollisionPair(0);
  EXPECT_TRUE(computeCollisions(s.geom_model, skipping));
  EXPECT_EQ(skipping.collisionPairIndex, 2u);
  EXPECT_EQ(skipping.collisionResults[0].numContacts(), 0u);
  // Disabling c rules out pairs 1 and 2, and pair 0 is already inactive, so nothing is left to
  // test.
  s.geom_model.geometryObjects[2].disableCollision = true;
  // No pair has index 7, so finding it again afterwards proves that the pass did not write the
  // index.
  skipping.collisionPairIndex = 7;
  EXPECT_FALSE(computeCollisions(s.geom_model, skipping));
  EXPECT_EQ(skipping.collisionPairIndex, 7u);
  EXPECT_EQ(computeDistances(s.geom_model, skipping), 3u);  // no eligible pair

  ostrel::CollisionRequest request;
  request.security_margin = 0.01;
  // The gap of 1.0 far exceeds the margin of 0.01. The bound is written into the caller's request,
  // which is why it is passed as a variable.
  EXPECT_FALSE(computeCollision(s.geom_model, geom_data, 1, request));
  EXPECT_DOUBLE_EQ(request.distance_upper_bound, 0.01 + 1e-6);
  // The distance is 3.0 - 1.0 - 1.0 = 1.0. It is computed although c is still disabled: the
  // single-pair call does not skip such objects.
  EXPECT_NEAR(computeDistance(s.geom_model, geom_data, 1).min_distance, 1.0, 1e-9);
  EXPECT_EQ(&computeDistance(s.geom_model, geom_data, 1), &geom_data.distanceResults[1]);
}

// Sphere "near" has its centre at 0.5 (a 3-4-5 triangle) and reaches about 0.67, "far" reaches
// about 1.35, so "far" decides the radius of joint 1.
TEST(GeometryCollision, BodyRadiusReachesTheFarthestGeometryOfEachJoint) {
  Model model;
  buildModels::manipulator(model);
  GeometryModel geom_model;
  geom_model.addGeometryObject(GeometryObject("near", 1, SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0.3, 0.4)),
                                              std::make_shared<ostrel::Sphere>(0.1)));
  geom_model.addGeometryObject(GeometryObject("far", 1, SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(1, 0, 0)),
                                              std::make_shared<ostrel::Sphere>(0.2)));
  geom_model.addGeometryObject(GeometryObject("box", 2, SE3::Identity(), std::make_shared<ostrel::Box>(2, 2, 2)));
  GeometryData geom_data(geom_model);
  computeBodyRadius(model, geom_model, geom_data);
  ASSERT_EQ(geom_data.radius.size(), static_cast<std::size_t>(model.njoints));
  // No geometry is attached to the universe, so its radius is 0.
  EXPECT_DOUBLE_EQ(geom_data.radius[0], 0.);
  // The sphere about each local bounding box: a sphere of radius r reaches r * sqrt(3) from its centre.
  EXPECT_NEAR(geom_data.radius[1], 1.0 + 0.2 * std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(geom_data.radius[2], std::sqrt(3.0), 1e-12);

  const std::vector<double> before = geom_data.radius;
  // One past the last joint. The call must refuse before it changes any radius, which the
  // comparison with the saved copy checks.
  geom_model.geometryObjects[0].parentJoint = static_cast<JointIndex>(model.njoints);
  EXPECT_THROW(computeBodyRadius(model, geom_model, geom_data), std::invalid_argument);
  EXPECT_EQ(geom_data.radius, before);
}

}  // namespace geometry_collision_tests
