// Collision tests and distances over a whole geometry model against the narrow-phase calls, and the
// refusals of bad pair indices and of a geometry data of another model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>

#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "velkor/algorithm/geometry-collision.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/multibody/sample-geometry-models.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace {

using namespace velkor;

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

TEST(GeometryCollision, WholeModelPassesEqualTheNarrowPhaseOverActivePairs) {
  Humanoid h;
  Data data(h.model);
  GeometryData geom_data(h.geom_model);
  for (std::size_t k = 0; k < h.geom_model.collisionPairs.size(); k += 5) geom_data.deactivateCollisionPair(k);
  std::srand(11);
  int with_collision = 0;
  for (int trial = 0; trial < 10; ++trial) {
    const Eigen::VectorXd q = randomConfiguration(h.model, -Eigen::VectorXd::Ones(h.model.nq),
                                                  Eigen::VectorXd::Ones(h.model.nq));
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
      ostrel::CollisionRequest request = geom_data.collisionRequests[k];
      ostrel::CollisionResult result;
      const bool pair_colliding = ostrel::collide(g1, tf1, g2, tf2, request, result) > 0;
      EXPECT_EQ(geom_data.collisionResults[k].isCollision(), pair_colliding) << "pair " << k;
      if (pair_colliding && !expected) first = k;
      expected = expected || pair_colliding;
      ostrel::DistanceResult distance_result;
      const double d = ostrel::distance(g1, tf1, g2, tf2, geom_data.distanceRequests[k], distance_result);
      EXPECT_NEAR(geom_data.distanceResults[k].min_distance, d, 1e-9) << "pair " << k;
      if (d < best) best = d;
    }
    EXPECT_EQ(colliding, expected);
    if (expected) {
      EXPECT_EQ(geom_data.collisionPairIndex, first);
      ++with_collision;
    }
    ASSERT_LT(nearest, h.geom_model.collisionPairs.size());
    EXPECT_NEAR(geom_data.distanceResults[nearest].min_distance, best, 1e-9);
  }
  EXPECT_GT(with_collision, 0);
}

TEST(GeometryCollision, BadPairIndexAndDataOfAnotherModelAreRefused) {
  Humanoid h, other;
  GeometryData geom_data(h.geom_model);
  const PairIndex npairs = h.geom_model.collisionPairs.size();
  EXPECT_THROW(computeCollision(h.geom_model, geom_data, npairs), std::out_of_range);
  EXPECT_THROW(computeDistance(h.geom_model, geom_data, npairs), std::out_of_range);
  EXPECT_THROW(computeCollision(other.geom_model, geom_data, 0), std::invalid_argument);
  EXPECT_THROW(computeCollisions(other.geom_model, geom_data), std::invalid_argument);
  EXPECT_THROW(computeDistances(other.geom_model, geom_data), std::invalid_argument);
  EXPECT_NO_THROW(computeCollisions(h.geom_model, geom_data));
}

}  // namespace
