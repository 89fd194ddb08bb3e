// Broad-phase managers: every kind finds what the all-pairs manager finds, on moving random scenes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "ostrel/broadphase/broadphase.hpp"
#include "ostrel/shape/box.hpp"
#include "ostrel/shape/sphere.hpp"

namespace ostrel {
namespace broadphase_tests {

typedef std::pair<CollisionObject*, CollisionObject*> Pair;

Pair ordered(CollisionObject* a, CollisionObject* b) { return a < b ? Pair(a, b) : Pair(b, a); }

/// Keeps the offered pairs whose boxes overlap; counts pairs offered twice, objects paired with themselves
/// and pairs whose boxes are apart.
struct OverlapCollector : CollisionCallBackBase {
  std::set<Pair> pairs;
  int repeated = 0, self = 0, apart = 0;
  std::function<bool(CollisionObject*, CollisionObject*)> stop = [](CollisionObject*, CollisionObject*) { return false; };
  bool collide(CollisionObject* a, CollisionObject* b) override {
    if (a == b) ++self;
    if (!a->getAABB().overlap(b->getAABB())) ++apart;
    else if (!pairs.insert(ordered(a, b)).second) ++repeated;
    return stop(a, b);
  }
};

/// The smallest distance between box centres, the bound lowered as it goes.
struct CentreDistance : DistanceCallBackBase {
  Scalar best = kNoDistanceBound;
  int calls = 0;
  bool distance(CollisionObject* a, CollisionObject* b, Scalar& dist) override {
    ++calls;
    const Scalar d = (a->getAABB().center() - b->getAABB().center()).norm();
    if (a != b && d < dist) dist = d;
    if (a != b && d < best) best = d;
    return false;
  }
};

std::vector<std::unique_ptr<BroadPhaseCollisionManager>> allKinds(Scalar extent = 50) {
  std::vector<std::unique_ptr<BroadPhaseCollisionManager>> kinds;
  kinds.emplace_back(new NaiveCollisionManager());
  kinds.emplace_back(new SSaPCollisionManager());
  kinds.emplace_back(new SaPCollisionManager());
  kinds.emplace_back(new IntervalTreeCollisionManager());
  kinds.emplace_back(new DynamicAABBTreeCollisionManager());
  kinds.emplace_back(new DynamicAABBTreeArrayCollisionManager());
  // A scene box smaller than the scene, so that the partial and outside lists take part.
  kinds.emplace_back(new SpatialHashingCollisionManager(extent / 20, Vec3s::Constant(extent / 10),
                                                        Vec3s::Constant(extent * 0.9)));
  return kinds;
}

const char* kindName(std::size_t k) {
  static const char* names[] = {"Naive", "SSaP", "SaP", "IntervalTree", "DynamicAABBTree", "DynamicAABBTreeArray",
                                "SpatialHashing"};
  return names[k];
}

struct Scene {
  std::mt19937 rng{7};
  std::vector<std::shared_ptr<CollisionObject>> objects;
  std::vector<CollisionObject*> pointers;

  Scalar extent;

  explicit Scene(int n, Scalar extent_ = 50, Scalar largest = 4) : extent(extent_) {
    std::uniform_real_distribution<Scalar> side(0.2, largest), where(0, extent);
    for (int i = 0; i < n; ++i) {
      auto box = std::make_shared<Box>(side(rng), side(rng), side(rng));
      objects.push_back(std::make_shared<CollisionObject>(box, Transform3s(Matrix3s::Identity(),
                                                                            Vec3s(where(rng), where(rng), where(rng)))));
      pointers.push_back(objects.back().get());
    }
  }
  /// Moves a random tenth of the objects a little, and a few far (out of the scene box and back).
  std::vector<CollisionObject*> move() {
    std::uniform_real_distribution<Scalar> step(-1.5, 1.5), far(-0.3 * extent, 1.3 * extent);
    std::uniform_int_distribution<std::size_t> pick(0, objects.size() - 1);
    std::vector<CollisionObject*> moved;
    for (std::size_t i = 0; i < objects.size() / 10; ++i) {
      CollisionObject* obj = pointers[pick(rng)];
      const bool jump = i % 10 == 0;
      obj->setTranslation(jump ? Vec3s(far(rng), far(rng), far(rng))
                               : Vec3s(obj->getTranslation() + Vec3s(step(rng), step(rng), step(rng))));
      obj->computeAABB();
      moved.push_back(obj);
    }
    return moved;
  }
};

std::set<Pair> selfPairs(const BroadPhaseCollisionManager& manager, const std::string& name) {
  OverlapCollector collector;
  manager.collide(&collector);
  EXPECT_EQ(collector.repeated, 0) << name;
  EXPECT_EQ(collector.self, 0) << name;
  return collector.pairs;
}

TEST(BroadPhase, EveryKindFindsTheOverlapsOfTheNaiveManagerAcrossMovesAndUpdates) {
  Scene scene(1000);
  auto kinds = allKinds();
  for (auto& manager : kinds) {
    manager->registerObjects(scene.pointers);
    manager->setup();
  }
  // Rounds: a fresh setup, then the three forms of update after moves; then the moved objects taken out
  // and registered again one by one, and objects updated one by one after that.
  for (int round = 0; round < 6; ++round) {
    if (round > 0) {
      const std::vector<CollisionObject*> moved = scene.move();
      for (auto& manager : kinds) {
        if (round == 1) manager->update();
        if (round == 2) manager->update(moved);
        if (round == 3 || round == 5)
          for (CollisionObject* obj : moved) manager->update(obj);
        if (round == 4) {  // each once: the spatial hash counts a second registration
          const std::set<CollisionObject*> once(moved.begin(), moved.end());
          for (CollisionObject* obj : once) manager->unregisterObject(obj);
          for (CollisionObject* obj : once) manager->registerObject(obj);
        }
      }
    }
    const std::set<Pair> expected = selfPairs(*kinds[0], "Naive");
    ASSERT_GT(expected.size(), 100u);
    for (std::size_t k = 1; k < kinds.size(); ++k) {
      const std::string name = std::string(kindName(k)) + " round " + std::to_string(round);
      EXPECT_EQ(selfPairs(*kinds[k], name), expected) << name;
      EXPECT_EQ(kinds[k]->size(), 1000u) << name;
    }
  }
}

// Jumps anywhere in the scene (the sweep-and-prune manager finds their pairs by a search, not by walking
// its ends), small moves, or both, in one batch or one by one, with the other calls in between: every
// kind keeps the pairs, object queries and distances of the naive manager.
TEST(BroadPhase, EveryKindFollowsJumpsAnywhereInTheScene) {
  Scene scene(1000);
  auto kinds = allKinds();
  for (auto& manager : kinds) {
    manager->registerObjects(scene.pointers);
    manager->setup();
  }
  std::uniform_real_distribution<Scalar> anywhere(-0.3 * scene.extent, 1.3 * scene.extent), near(-0.1, 0.1), step(-0.3, 0.3);
  std::uniform_int_distribution<std::size_t> pick(0, scene.objects.size() - 1);
  struct Case {
    const char* name;
    int small, jumps;
    bool one_by_one;
  };
  // Short lists leave jumped objects waiting between calls; long ones go past what waits and are merged,
  // and a batch where most objects jump sorts everything anew.
  const Case cases[] = {{"small moves in a batch", 100, 0, false}, {"jumps one by one", 0, 40, true},
                        {"small moves one by one", 100, 0, true},  {"mixed batch", 60, 20, false},
                        {"a long batch of jumps", 0, 200, false},  {"jumps one by one, many", 0, 150, true},
                        {"mixed one by one", 50, 20, true},        {"the same object twice", 0, 1, false},
                        {"most objects jump", 100, 700, false},    {"jumps after a resort", 0, 30, true}};
  std::vector<CollisionObject*> last_moved;
  for (const Case& c : cases) {
    // Half the jumps land on the side of a box (one that jumped before them when there is one), so that
    // jumped boxes meet; the small moves go to those boxes first, so that they make and break such pairs.
    std::vector<std::pair<CollisionObject*, Vec3s>> moves;
    std::vector<CollisionObject*> met;
    auto planned = [&moves](CollisionObject* obj) {
      for (auto m = moves.rbegin(); m != moves.rend(); ++m)
        if (m->first == obj) return m->second;
      return Vec3s(obj->getTranslation());
    };
    for (int i = 0; i < c.jumps; ++i) {
      CollisionObject* obj = scene.pointers[pick(scene.rng)];
      if (i % 2 == 0) {
        moves.emplace_back(obj, Vec3s(anywhere(scene.rng), anywhere(scene.rng), anywhere(scene.rng)));
        continue;
      }
      CollisionObject* onto = i % 4 == 1 ? moves[pick(scene.rng) % moves.size()].first : scene.pointers[pick(scene.rng)];
      if (onto == obj) continue;
      met.push_back(onto);
      // Just touching along x: a small move of either box may part them.
      const Scalar reach = (onto->getAABB().width() + obj->getAABB().width()) / 2 - 0.1;
      moves.emplace_back(obj, planned(onto) + Vec3s(reach, near(scene.rng), near(scene.rng)));
    }
    for (int i = 0; i < c.small; ++i) {
      CollisionObject* obj = std::size_t(i) < met.size() ? met[i] : scene.pointers[pick(scene.rng)];
      moves.emplace_back(obj, planned(obj) + Vec3s(step(scene.rng), step(scene.rng), step(scene.rng)));
    }
    if (c.jumps == 1) moves.push_back(moves.back());
    std::vector<CollisionObject*> moved;
    for (const auto& m : moves) {
      m.first->setTranslation(m.second);
      m.first->computeAABB();
      moved.push_back(m.first);
      if (c.one_by_one)
        for (auto& manager : kinds) manager->update(m.first);
    }
    if (!c.one_by_one)
      for (auto& manager : kinds) manager->update(moved);
    const std::set<Pair> expected = selfPairs(*kinds[0], "Naive");
    CentreDistance nearest;
    kinds[0]->distance(&nearest);
    for (std::size_t k = 1; k < kinds.size(); ++k) {
      const std::string name = std::string(kindName(k)) + ", " + c.name;
      EXPECT_EQ(selfPairs(*kinds[k], name), expected) << name;
      if (std::string(kindName(k)) == "SaP") {  // it keeps the overlapping pairs alone: none left behind
        OverlapCollector kept;
        kinds[k]->collide(&kept);
        EXPECT_EQ(kept.apart, 0) << name;
      }
      for (CollisionObject* probe : {moved.front(), moved.back(), scene.pointers[5]}) {
        OverlapCollector want, got;
        kinds[0]->collide(probe, &want);
        kinds[k]->collide(probe, &got);
        EXPECT_EQ(got.pairs, want.pairs) << name;
        CentreDistance want_distance, got_distance;
        kinds[0]->distance(probe, &want_distance);
        kinds[k]->distance(probe, &got_distance);
        EXPECT_EQ(got_distance.best, want_distance.best) << name;
      }
      CentreDistance got;
      kinds[k]->distance(&got);
      EXPECT_EQ(got.best, nearest.best) << name;
    }
    last_moved = moved;
  }
  // Objects still waiting after their jumps taken out, a few moved and put back, then a full update.
  const std::set<CollisionObject*> out(last_moved.begin(), last_moved.end());
  for (auto& manager : kinds)
    for (CollisionObject* obj : out) manager->unregisterObject(obj);
  for (CollisionObject* obj : out) {
    obj->setTranslation(Vec3s(anywhere(scene.rng), anywhere(scene.rng), anywhere(scene.rng)));
    obj->computeAABB();
  }
  for (auto& manager : kinds)
    for (CollisionObject* obj : out) manager->registerObject(obj);
  for (int i = 0; i < 30; ++i) {
    CollisionObject* obj = scene.pointers[pick(scene.rng)];
    obj->setTranslation(Vec3s(anywhere(scene.rng), anywhere(scene.rng), anywhere(scene.rng)));
    obj->computeAABB();
    for (auto& manager : kinds) manager->update(obj);
  }
  const std::set<Pair> before_full = selfPairs(*kinds[0], "Naive");
  for (std::size_t k = 1; k < kinds.size(); ++k)
    EXPECT_EQ(selfPairs(*kinds[k], kindName(k)), before_full) << kindName(k) << ", re-registered";
  scene.move();
  for (auto& manager : kinds) manager->update();
  const std::set<Pair> expected = selfPairs(*kinds[0], "Naive");
  ASSERT_GT(expected.size(), 100u);
  for (std::size_t k = 1; k < kinds.size(); ++k) {
    EXPECT_EQ(selfPairs(*kinds[k], kindName(k)), expected) << kindName(k) << ", full update";
    EXPECT_EQ(kinds[k]->size(), 1000u) << kindName(k);
  }
}

TEST(BroadPhase, ObjectQueriesAndManagerPairsMatchTheNaiveManager) {
  Scene scene(1000);
  Scene probes(60);
  auto kinds = allKinds();
  NaiveCollisionManager probe_manager;
  probe_manager.registerObjects(probes.pointers);
  for (auto& manager : kinds) {
    manager->registerObjects(scene.pointers);
    manager->setup();
  }
  scene.move();
  for (auto& manager : kinds) manager->update();

  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const std::string name = kindName(k);
    // One object against the set: registered objects and outsiders.
    for (CollisionObject* probe : {scene.pointers[3], scene.pointers[500], probes.pointers[0], probes.pointers[1]}) {
      OverlapCollector expected, got;
      kinds[0]->collide(probe, &expected);
      kinds[k]->collide(probe, &got);
      EXPECT_EQ(got.pairs, expected.pairs) << name;
      EXPECT_EQ(got.self, 0) << name;
    }
    // Manager against manager, both ways round (the smaller one's objects are the queries).
    OverlapCollector expected, got, reversed;
    kinds[0]->collide(&probe_manager, &expected);
    kinds[k]->collide(&probe_manager, &got);
    probe_manager.collide(kinds[k].get(), &reversed);
    ASSERT_FALSE(expected.pairs.empty());
    EXPECT_EQ(got.pairs, expected.pairs) << name;
    EXPECT_EQ(reversed.pairs, expected.pairs) << name;
  }
}

TEST(BroadPhase, DistancePassesFindTheSmallestCentreDistance) {
  Scene scene(1000, 400, 2);  // sparse: the boxes rarely touch
  Scene probes(5, 400, 2);
  auto kinds = allKinds(400);
  for (auto& manager : kinds) {
    // The spatial-hashing manager of this scene covers part of it, like in the other tests.
    manager->registerObjects(scene.pointers);
    manager->setup();
  }
  scene.move();
  for (auto& manager : kinds) manager->update();
  NaiveCollisionManager probe_manager;
  probe_manager.registerObjects(probes.pointers);

  CentreDistance reference;
  kinds[0]->distance(&reference);
  ASSERT_LT(reference.best, 10.);
  for (std::size_t k = 1; k < kinds.size(); ++k) {
    CentreDistance got;
    kinds[k]->distance(&got);
    EXPECT_EQ(got.best, reference.best) << kindName(k);
    EXPECT_LT(got.calls, 200000) << kindName(k);
  }
  for (CollisionObject* probe : {scene.pointers[10], probes.pointers[0]}) {
    CentreDistance expected;
    kinds[0]->distance(probe, &expected);
    for (std::size_t k = 1; k < kinds.size(); ++k) {
      CentreDistance got;
      kinds[k]->distance(probe, &got);
      EXPECT_EQ(got.best, expected.best) << kindName(k);
    }
  }
  CentreDistance expected;
  kinds[0]->distance(&probe_manager, &expected);
  for (std::size_t k = 1; k < kinds.size(); ++k) {
    CentreDistance got;
    kinds[k]->distance(&probe_manager, &got);
    EXPECT_EQ(got.best, expected.best) << kindName(k);
  }
}

TEST(BroadPhase, RegistrationUnregistrationAndClear) {
  Scene scene(200);
  auto kinds = allKinds();
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    BroadPhaseCollisionManager& m = *kinds[k];
    const std::string name = kindName(k);
    EXPECT_TRUE(m.empty()) << name;
    m.registerObjects(scene.pointers);
    m.setup();
    // Objects moved and then removed without an update are gone for good.
    std::vector<CollisionObject*> removed(scene.pointers.begin(), scene.pointers.begin() + 50);
    for (CollisionObject* obj : removed) {
      obj->setTranslation(obj->getTranslation() + Vec3s(7, -3, 2));
      obj->computeAABB();
      m.unregisterObject(obj);
    }
    m.update();
    EXPECT_EQ(m.size(), 150u) << name;
    OverlapCollector collector;
    m.collide(&collector);
    for (const Pair& p : collector.pairs)
      EXPECT_TRUE(std::find(removed.begin(), removed.end(), p.first) == removed.end() &&
                  std::find(removed.begin(), removed.end(), p.second) == removed.end())
          << name;
    const std::vector<CollisionObject*> kept = m.getObjects();
    EXPECT_EQ(std::set<CollisionObject*>(kept.begin(), kept.end()),
              std::set<CollisionObject*>(scene.pointers.begin() + 50, scene.pointers.end()))
        << name;
    m.clear();
    EXPECT_TRUE(m.empty()) << name;
    OverlapCollector none;
    m.collide(&none);
    m.collide(scene.pointers[0], &none);
    EXPECT_TRUE(none.pairs.empty()) << name;
    for (CollisionObject* obj : removed) {  // back where they were, for the next kind
      obj->setTranslation(obj->getTranslation() - Vec3s(7, -3, 2));
      obj->computeAABB();
    }
  }
}

// Batches of any size against what is registered, single registrations and searches in between (the
// trees place what waits at the next search: by one build when it is at least as much as the tree holds,
// else by inserts): the pairs at every search, after setup and after a move, as the naive manager finds.
TEST(BroadPhase, RegistrationInBatchesAndOneByOneGivesTheNaivePairs) {
  Scene scene(1000);
  struct Step {
    std::size_t count;
    bool one_by_one, search_after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"one batch", {{1000, false, false}}},
      {"one by one", {{1000, true, false}}},
      {"a small batch, then a larger one", {{100, false, false}, {900, false, false}}},
      {"one by one, then a batch", {{50, true, false}, {950, false, false}}},
      {"a batch searched, then one by one", {{950, false, true}, {50, true, false}}},
      {"a batch searched, then a larger one", {{300, false, true}, {700, false, false}}},
      {"a batch searched, then a smaller one", {{700, false, true}, {300, false, false}}},
      {"searched after each of the first three", {{1, true, true}, {1, true, true}, {1, true, true}, {997, true, false}}}};
  for (const Case& c : cases) {
    auto kinds = allKinds();
    std::size_t next = 0;
    for (const Step& step : c.steps) {
      const std::vector<CollisionObject*> batch(scene.pointers.begin() + next, scene.pointers.begin() + next + step.count);
      next += step.count;
      for (auto& manager : kinds)
        if (step.one_by_one)
          for (CollisionObject* obj : batch) manager->registerObject(obj);
        else
          manager->registerObjects(batch);
      if (!step.search_after) continue;
      const std::set<Pair> expected = selfPairs(*kinds[0], "Naive");
      for (std::size_t k = 1; k < kinds.size(); ++k)
        EXPECT_EQ(selfPairs(*kinds[k], kindName(k)), expected) << kindName(k) << ", " << c.name << ", " << next;
    }
    for (int stage = 0; stage < 3; ++stage) {
      if (stage == 1)
        for (auto& manager : kinds) manager->setup();
      if (stage == 2) {
        scene.move();
        for (auto& manager : kinds) manager->update();
      }
      const std::set<Pair> expected = selfPairs(*kinds[0], "Naive");
      ASSERT_GT(expected.size(), 100u);
      for (std::size_t k = 1; k < kinds.size(); ++k) {
        const std::string name = std::string(kindName(k)) + ", " + c.name + ", " +
                                 (stage == 0 ? "registered" : stage == 1 ? "set up" : "moved");
        EXPECT_EQ(selfPairs(*kinds[k], name), expected) << name;
        EXPECT_EQ(kinds[k]->size(), 1000u) << name;
      }
    }
  }
  // Objects taken out and moved before any search (each moved onto another), the first search for one
  // object, a moved one and one taken out.
  {
    auto kinds = allKinds();
    for (auto& manager : kinds)
      for (CollisionObject* obj : scene.pointers) manager->registerObject(obj);
    for (auto& manager : kinds)
      for (std::size_t i = 0; i < 100; ++i) manager->unregisterObject(scene.pointers[i]);
    for (std::size_t i = 100; i < 150; ++i) {
      scene.pointers[i]->setTranslation(scene.pointers[i + 100]->getTranslation() + Vec3s(0.1, 0, 0));
      scene.pointers[i]->computeAABB();
      for (auto& manager : kinds) manager->update(scene.pointers[i]);
    }
    for (std::size_t k = 1; k < kinds.size(); ++k) {
      for (CollisionObject* probe : {scene.pointers[120], scene.pointers[0]}) {
        OverlapCollector want, got;
        kinds[0]->collide(probe, &want);
        kinds[k]->collide(probe, &got);
        if (probe == scene.pointers[120]) {
          EXPECT_FALSE(want.pairs.empty());  // on the side of pointers[220]
        }
        EXPECT_EQ(got.pairs, want.pairs) << kindName(k) << ", taken out and moved";
      }
      EXPECT_EQ(selfPairs(*kinds[k], kindName(k)), selfPairs(*kinds[0], "Naive")) << kindName(k);
      EXPECT_EQ(kinds[k]->size(), 900u) << kindName(k);
    }
  }
  // The trees take each object once, whether it comes again in a later batch or twice in one.
  NaiveCollisionManager naive;
  naive.registerObjects(scene.pointers);
  const std::set<Pair> expected = selfPairs(naive, "Naive");
  std::vector<CollisionObject*> again(scene.pointers);
  again.insert(again.end(), scene.pointers.begin(), scene.pointers.begin() + 10);
  std::vector<std::unique_ptr<BroadPhaseCollisionManager>> trees;
  trees.emplace_back(new DynamicAABBTreeCollisionManager());
  trees.emplace_back(new DynamicAABBTreeArrayCollisionManager());
  for (auto& tree : trees) {
    tree->registerObjects(std::vector<CollisionObject*>(scene.pointers.begin(), scene.pointers.begin() + 500));
    tree->registerObjects(again);
    EXPECT_EQ(tree->size(), 1000u);
    EXPECT_EQ(tree->getObjects(), scene.pointers);
    EXPECT_EQ(selfPairs(*tree, "tree, batches again"), expected);
  }
  // Searches from several threads at once right after registration: the first places the waiting
  // objects, the others wait for it, and every one finds all pairs.
  for (auto& tree : trees) {
    for (int round = 0; round < 5; ++round) {
      tree->clear();
      for (CollisionObject* obj : scene.pointers) tree->registerObject(obj);
      std::vector<OverlapCollector> found(4);
      std::vector<std::thread> threads;
      for (OverlapCollector& f : found) threads.emplace_back([&tree, &f] { tree->collide(&f); });
      for (std::thread& t : threads) t.join();
      for (const OverlapCollector& f : found) {
        EXPECT_EQ(f.pairs, expected) << "round " << round;
        EXPECT_EQ(f.repeated, 0) << "round " << round;
      }
    }
  }
}

TEST(BroadPhase, NullArgumentsAreRefused) {
  Scene scene(2);
  OverlapCollector collector;
  CentreDistance distance;
  for (auto& manager : allKinds()) {
    manager->registerObjects(scene.pointers);
    EXPECT_THROW(manager->registerObject(nullptr), std::invalid_argument);
    EXPECT_THROW(manager->registerObjects({scene.pointers[0], nullptr}), std::invalid_argument);
    EXPECT_THROW(manager->collide(static_cast<CollisionCallBackBase*>(nullptr)), std::invalid_argument);
    EXPECT_THROW(manager->collide(static_cast<CollisionObject*>(nullptr), &collector), std::invalid_argument);
    EXPECT_THROW(manager->collide(static_cast<BroadPhaseCollisionManager*>(nullptr), &collector), std::invalid_argument);
    EXPECT_THROW(manager->distance(static_cast<CollisionObject*>(nullptr), &distance), std::invalid_argument);
    EXPECT_EQ(manager->size(), 2u);
  }
}

TEST(BroadPhase, StoppingAndThrowingCallbacksEndThePass) {
  Scene scene(300, 30);
  NaiveCollisionManager naive;
  naive.registerObjects(scene.pointers);
  const std::set<Pair> all = selfPairs(naive, "Naive");
  auto kinds = allKinds();
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    BroadPhaseCollisionManager& manager = *kinds[k];
    manager.registerObjects(scene.pointers);
    manager.setup();
    OverlapCollector first;
    int calls = 0;
    first.stop = [&calls](CollisionObject*, CollisionObject*) { return ++calls == 1; };
    manager.collide(&first);
    EXPECT_EQ(calls, 1) << kindName(k);
    OverlapCollector thrower;
    thrower.stop = [](CollisionObject*, CollisionObject*) -> bool { throw std::runtime_error("stop"); };
    EXPECT_THROW(manager.collide(&thrower), std::runtime_error) << kindName(k);
    EXPECT_EQ(selfPairs(manager, kindName(k)), all) << kindName(k);  // whole afterwards
  }
}

TEST(SpatialHashing, FilingFollowsTheSceneBox) {
  SpatialHashingCollisionManager m(1, Vec3s::Zero(), Vec3s::Constant(10));
  EXPECT_EQ(m.bucketCount(), 1000u);
  auto make = [](const Vec3s& at) {
    return std::make_shared<CollisionObject>(std::make_shared<Box>(1, 1, 1), Transform3s(Matrix3s::Identity(), at));
  };
  auto inside = make(Vec3s::Constant(5)), straddling = make(Vec3s(10, 5, 5)), outside = make(Vec3s::Constant(20));
  for (auto* o : {inside.get(), straddling.get(), outside.get()}) m.registerObject(o);
  EXPECT_FALSE(m.isPartiallyInside(inside.get()) || m.isOutside(inside.get()));
  EXPECT_TRUE(m.isPartiallyInside(straddling.get()) && !m.isOutside(straddling.get()));
  EXPECT_TRUE(m.isOutside(outside.get()) && !m.isPartiallyInside(outside.get()));
  // Moving the inside object out and updating moves it between the lists.
  inside->setTranslation(Vec3s::Constant(-5));
  inside->computeAABB();
  m.update(inside.get());
  EXPECT_TRUE(m.isOutside(inside.get()));

  try {
    SpatialHashingCollisionManager(1, Vec3s::Zero(), Vec3s::Constant(10), 0);
    FAIL() << "a table of size 0 was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("SimpleHashTable must have non-zero size."), std::string::npos);
  }
  for (Scalar cell : {0., -1., std::nan(""), 1e-12})
    EXPECT_THROW(SpatialHashingCollisionManager(cell, Vec3s::Zero(), Vec3s::Constant(1e6)), std::invalid_argument)
        << cell;
}

TEST(SpatialHashing, DistanceSearchEndsWithoutACandidateAndCopiesAreIndependent) {
  SpatialHashingCollisionManager m(1, Vec3s::Zero(), Vec3s::Constant(100));
  auto lone = std::make_shared<CollisionObject>(std::make_shared<Box>(0, 0, 0));  // a point-sized box
  m.registerObject(lone.get());
  CentreDistance distance;
  m.distance(&distance);  // only one object: no candidate ever lowers the bound
  m.distance(lone.get(), &distance);
  EXPECT_EQ(distance.calls, 0);

  Scene scene(50, 100);
  m.registerObjects(scene.pointers);
  {
    SpatialHashingCollisionManager copy(m);
    m.clear();
    EXPECT_EQ(copy.size(), 51u);
    OverlapCollector collector;
    copy.collide(lone.get(), &collector);
  }
  EXPECT_TRUE(m.empty());
}

TEST(BroadPhase, ReadyMadeCallbacksRunTheNarrowPhaseOnEveryCandidate) {
  // Spheres, so that a colliding pair gives exactly one contact.
  std::mt19937 rng(4);
  std::uniform_real_distribution<Scalar> radius(0.3, 1.5), where(0, 20);
  std::vector<std::shared_ptr<CollisionObject>> objects;
  std::vector<CollisionObject*> pointers;
  for (int i = 0; i < 300; ++i) {
    objects.push_back(std::make_shared<CollisionObject>(
        std::make_shared<Sphere>(radius(rng)), Transform3s(Matrix3s::Identity(), Vec3s(where(rng), where(rng), where(rng)))));
    pointers.push_back(objects.back().get());
  }
  std::size_t colliding = 0;  // the pairs whose spheres overlap, counted directly
  for (std::size_t i = 0; i < objects.size(); ++i)
    for (std::size_t j = i + 1; j < objects.size(); ++j) {
      const auto& a = static_cast<const Sphere&>(*objects[i]->collisionGeometry());
      const auto& b = static_cast<const Sphere&>(*objects[j]->collisionGeometry());
      colliding += (objects[i]->getTranslation() - objects[j]->getTranslation()).norm() < a.radius + b.radius;
    }
  ASSERT_GT(colliding, 20u);
  Scalar closest = kNoDistanceBound;
  auto kinds = allKinds(20);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    kinds[k]->registerObjects(pointers);
    kinds[k]->setup();
    CollisionCallBackDefault all;
    all.data.request.num_max_contacts = 100000;
    kinds[k]->collide(&all);
    EXPECT_EQ(all.data.result.numContacts(), colliding) << kindName(k);
    EXPECT_FALSE(all.data.done) << kindName(k);
    CollisionCallBackDefault first;  // one contact asked: the pass stops at the first
    kinds[k]->collide(&first);
    EXPECT_TRUE(first.data.done && first.data.result.numContacts() == 1) << kindName(k);
    CollisionCallBackCollect collect(colliding + 5);
    kinds[k]->collide(&collect);
    EXPECT_EQ(collect.numCollisionPairs(), colliding) << kindName(k);
    const auto pair = collect.getCollisionPairs().front();
    EXPECT_TRUE(collect.exist(pair.second, pair.first)) << kindName(k);
    CollisionCallBackCollect three(3);
    kinds[k]->collide(&three);
    EXPECT_EQ(three.numCollisionPairs(), 3u) << kindName(k);
    // Distance among the objects with one of them moved far apart: the narrow phase's smallest distance.
    DistanceCallBackDefault distance;
    distance.data.request.enable_signed_distance = false;
    kinds[k]->distance(pointers[0], &distance);
    if (k == 0) closest = distance.data.result.min_distance;
    EXPECT_EQ(distance.data.result.min_distance, closest) << kindName(k);
  }
}

}  // namespace broadphase_tests
}  // namespace ostrel
