// Broad-phase managers over a geometry model against the whole-model collision pass, for every manager kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "ostrel/shape/sphere.hpp"
#include "velkor/algorithm/broadphase.hpp"
#include "velkor/algorithm/geometry-collision.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/multibody/sample-geometry-models.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace broadphase_managers_tests {

using namespace velkor;

// Runs a broad-phase manager and the pair-by-pair pass on the same configurations and compares
// which pair indices they report. The two sides share one Humanoid but keep separate Data and
// GeometryData, so neither can pass by reading the other's results. Both sides therefore need the
// same pairs deactivated, and cleared results before each pass. The shared template also edits the
// geometry model afterwards, to see that check() notices and what update() then accepts. Typed
// tests repeat this for each manager kind, and the last test covers a throwing callback and
// refused arguments.
struct Humanoid {
  Model model;
  GeometryModel geom_model;
  Humanoid() {
    buildModels::humanoid(model);
    buildModels::humanoidGeometries(model, geom_model);
    geom_model.addAllCollisionPairs();
  }
};

// Returns indices into collisionPairs, so two sets are comparable when both geometry data were
// built from the same geometry model.
std::set<std::size_t> collidingPairs(const GeometryData& geom_data) {
  std::set<std::size_t> pairs;
  for (std::size_t k = 0; k < geom_data.collisionResults.size(); ++k)
    if (geom_data.collisionResults[k].isCollision()) pairs.insert(k);
  return pairs;
}

// Without this, a pair that the broad phase never hands on would keep its hit from the previous
// configuration and be reported again.
void clearResults(GeometryData& geom_data) {
  for (ostrel::CollisionResult& result : geom_data.collisionResults) result.clear();
}

// Pairs of two geometries of one joint are never offered by a tree: they are left out of both sides.
void deactivatePairsWithinJoints(const GeometryModel& geom_model, GeometryData& geom_data) {
  for (std::size_t k = 0; k < geom_model.collisionPairs.size(); ++k) {
    const CollisionPair& pair = geom_model.collisionPairs[k];
    if (geom_model.geometryObjects[pair.first].parentJoint == geom_model.geometryObjects[pair.second].parentJoint)
      geom_data.deactivateCollisionPair(k);
  }
}

// The pairs that touch at the neutral configuration (neighbouring links) are left out, so that some
// configurations are free of collision.
std::set<std::size_t> touchingAtRest(Humanoid& h) {
  // Works on its own Data and GeometryData, in which no pair has been deactivated, so the caller's
  // workspaces stay untouched.
  Data data(h.model);
  GeometryData geom_data(h.geom_model);
  computeCollisions(h.model, data, h.geom_model, geom_data, neutral(h.model));
  return collidingPairs(geom_data);
}

// Changes `h`: one geometry is replaced and one object added, so each caller passes a new
// Humanoid. `tree` has to be true for the tree wrappers, whose missing pairs are then removed from
// the reference as well.
template <typename Wrapper>
void expectSamePairsAsWholeModelPass(Humanoid& h, bool tree) {
  Data data(h.model), data_ref(h.model);
  GeometryData geom_data(h.geom_model), geom_data_ref(h.geom_model);
  const std::set<std::size_t> at_rest = touchingAtRest(h);
  // Besides the resting contacts, indices 0, 7, 14 and so on are switched off. A manager that
  // ignored the deactivated state could then report an index that the reference lacks.
  for (std::size_t k = 0; k < h.geom_model.collisionPairs.size(); ++k)
    if (k % 7 == 0 || at_rest.count(k)) {
      geom_data.deactivateCollisionPair(k);
      geom_data_ref.deactivateCollisionPair(k);
    }
  if (tree) {
    deactivatePairsWithinJoints(h.geom_model, geom_data);
    deactivatePairsWithinJoints(h.geom_model, geom_data_ref);
  }
  Wrapper manager(&h.model, &h.geom_model, &geom_data);
  EXPECT_TRUE(manager.check());
  std::srand(5);
  // Guards against an empty comparison: if no trial collided, two empty sets would agree each time
  // and prove nothing.
  int with_collision = 0;
  for (int trial = 0; trial < 20; ++trial) {
    const Eigen::VectorXd q =
        randomConfiguration(h.model, -Eigen::VectorXd::Ones(h.model.nq), Eigen::VectorXd::Ones(h.model.nq));
    clearResults(geom_data);
    clearResults(geom_data_ref);
    // The reference and the manager each compute from `q` into their own Data, so the second call
    // cannot profit from placements left by the first.
    const bool expected = computeCollisions(h.model, data_ref, h.geom_model, geom_data_ref, q);
    const bool found = computeCollisions(h.model, data, manager, q);
    EXPECT_EQ(found, expected) << "trial " << trial;
    // The booleans can agree while different pairs collide, so the index sets are compared too.
    EXPECT_EQ(collidingPairs(geom_data), collidingPairs(geom_data_ref)) << "trial " << trial;
    EXPECT_TRUE(manager.check());
    with_collision += expected;
  }
  EXPECT_GT(with_collision, 0);

  // A geometry replaced in the model: the manager no longer matches until its update.
  const std::size_t g = h.geom_model.geometryObjects.size() / 2;
  // The new sphere goes into the model alone; the manager learns of it at update().
  h.geom_model.geometryObjects[g].geometry = std::make_shared<ostrel::Sphere>(0.3);
  EXPECT_FALSE(manager.check());
  manager.update(true);
  EXPECT_TRUE(manager.check());
  const Eigen::VectorXd q = randomConfiguration(h.model, -Eigen::VectorXd::Ones(h.model.nq),
                                                Eigen::VectorXd::Ones(h.model.nq));
  clearResults(geom_data);
  clearResults(geom_data_ref);
  EXPECT_EQ(computeCollisions(h.model, data, manager, q),
            computeCollisions(h.model, data_ref, h.geom_model, geom_data_ref, q));
  EXPECT_EQ(collidingPairs(geom_data), collidingPairs(geom_data_ref));

  // A geometry object added to the model: refused by check and update, nothing changed.
  GeometryObject extra = h.geom_model.geometryObjects[0];
  extra.name = "extra";
  h.geom_model.addGeometryObject(extra);
  EXPECT_FALSE(manager.check());
  // The geometry data was sized before this object existed, so an update has no matching entry to
  // work with and must throw.
  EXPECT_THROW(manager.update(false), std::invalid_argument);
}

// Holds no state; it carries the manager kind to the tests as TypeParam.
template <typename M>
struct BroadPhaseManagers : ::testing::Test {};
// A kind added here runs through the three typed tests, in both the flat and the tree wrapper.
typedef ::testing::Types<ostrel::DynamicAABBTreeCollisionManager, ostrel::DynamicAABBTreeArrayCollisionManager,
                         ostrel::SSaPCollisionManager, ostrel::SaPCollisionManager, ostrel::NaiveCollisionManager,
                         ostrel::IntervalTreeCollisionManager>
    Kinds;
TYPED_TEST_SUITE(BroadPhaseManagers, Kinds);

TYPED_TEST(BroadPhaseManagers, ReportTheSamePairsAsTheWholeModelPass) {
  Humanoid h;
  expectSamePairsAsWholeModelPass<BroadPhaseManagerTpl<TypeParam>>(h, false);
}

TYPED_TEST(BroadPhaseManagers, TreeReportsTheSamePairsOfDifferentJoints) {
  Humanoid h;
  expectSamePairsAsWholeModelPass<TreeBroadPhaseManagerTpl<TypeParam>>(h, true);
}

TYPED_TEST(BroadPhaseManagers, CopiesStartFresh) {
  Humanoid h;
  GeometryData geom_data(h.geom_model);
  BroadPhaseManagerTpl<TypeParam> manager(&h.model, &h.geom_model, &geom_data);
  manager.update();
  // The source has been updated before the copy is taken, so the copy must match on its own,
  // without an update() call.
  const BroadPhaseManagerTpl<TypeParam> copy(manager);
  EXPECT_TRUE(copy.check());
  EXPECT_EQ(copy.getCollisionObjectStatus(), manager.getCollisionObjectStatus());
  EXPECT_EQ(copy.getManager().size(), manager.getManager().size());
  TreeBroadPhaseManagerTpl<TypeParam> tree(&h.model, &h.geom_model, &geom_data);
  const TreeBroadPhaseManagerTpl<TypeParam> tree_copy(tree);
  // One manager per joint, the universe included. ASSERT stops here on a wrong count.
  ASSERT_EQ(tree_copy.getBroadPhaseManagers().size(), static_cast<std::size_t>(h.model.njoints));
  EXPECT_TRUE(tree_copy.check());
}

// A callback that throws in the middle of a tree pass leaves its accumulate flag as it was.
struct ThrowingCallback : CollisionCallBackDefault {
  using CollisionCallBackDefault::CollisionCallBackDefault;
  bool collide(ostrel::CollisionObject*, ostrel::CollisionObject*) override { throw std::runtime_error("boom"); }
};

TEST(TreeBroadPhaseManager, GivesBackAccumulateWhenAPassThrows) {
  Humanoid h;
  Data data(h.model);
  GeometryData geom_data(h.geom_model);
  TreeBroadPhaseManagerTpl<ostrel::NaiveCollisionManager> tree(&h.model, &h.geom_model, &geom_data);
  // Placements come before the update, which positions the tree's objects from them.
  updateGeometryPlacements(h.model, data, h.geom_model, geom_data, neutral(h.model));
  tree.update();
  ThrowingCallback callback(h.geom_model, geom_data);
  // The callback throws at the first pair offered; neighbouring links touching at the neutral
  // configuration supply one.
  EXPECT_THROW(tree.collide(&callback), std::runtime_error);
  EXPECT_FALSE(callback.accumulate);
  // A callback of another geometry data is refused before anything runs.
  GeometryData other(h.geom_model);
  CollisionCallBackDefault foreign(h.geom_model, other);
  EXPECT_THROW(computeCollisions(tree, &foreign), std::invalid_argument);
  // The cast gives the null pointer the callback type; it must be refused by exception.
  EXPECT_THROW(computeCollisions(tree, static_cast<CollisionCallBackBase*>(nullptr)), std::invalid_argument);
}

}  // namespace broadphase_managers_tests
