// Broad phase: 10 000 moving boxes, one step = update + self-collide, for every manager kind; and building
// an octree from 100 000 points.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "ostrel/broadphase/broadphase.hpp"
#include "ostrel/octree/octree.hpp"
#include "ostrel/shape/box.hpp"

namespace {

using namespace ostrel;

// Measures broad-phase managers on a crowd of drifting boxes and, separately, the building of an
// octree. Each manager run makes its own Scene, registers the raw pointers, calls setup once and
// then repeats step, update and collide. The clock is paused during step, so only the manager's
// work is timed. Scene owns the boxes and is declared before the manager, hence outlives it, while
// one Counter gathers overlaps over the whole loop.
const int kBoxes = 10000;
const Scalar kExtent = 100;  // boxes of 0.5 to 2.5 in a cube of this side: about 4 overlaps per box

struct Counter : CollisionCallBackBase {
  long pairs = 0;
  bool collide(CollisionObject* a, CollisionObject* b) override {
    // Tests the boxes again, so the count depends on real overlaps and not on how many candidate
    // pairs a manager reports. The bool adds 1 or 0.
    pairs += a->getAABB().overlap(b->getAABB());
    return false;
  }
};

struct Scene {
  std::mt19937 rng{11};
  std::vector<std::shared_ptr<CollisionObject>> objects;
  std::vector<CollisionObject*> pointers;
  Scene() {
    std::uniform_real_distribution<Scalar> side(0.5, 2.5), where(0, kExtent);
    for (int i = 0; i < kBoxes; ++i) {
      objects.push_back(std::make_shared<CollisionObject>(
          std::make_shared<Box>(side(rng), side(rng), side(rng)),
          Transform3s(Matrix3s::Identity(), Vec3s(where(rng), where(rng), where(rng)))));
      // Growth of the objects vector moves the shared pointers but not the boxes they own, so
      // these addresses stay valid.
      pointers.push_back(objects.back().get());
    }
  }
  /// Every box takes a small random step.
  void step() {
    std::uniform_real_distribution<Scalar> d(-0.2, 0.2);
    for (auto& obj : objects) {
      obj->setTranslation(obj->getTranslation() + Vec3s(d(rng), d(rng), d(rng)));
      // The stored box has to follow the new translation, since Counter reads it through getAABB.
      obj->computeAABB();
    }
  }
};

template <typename Manager>
std::unique_ptr<BroadPhaseCollisionManager> make() {
  return std::unique_ptr<BroadPhaseCollisionManager>(new Manager());
}
// This manager needs constructor arguments. Its bounds run from -10 to 110 on each axis, ten
// beyond the starting centres, which leaves room for half sides of up to 1.25 and for drift.
template <>
std::unique_ptr<BroadPhaseCollisionManager> make<SpatialHashingCollisionManager>() {
  return std::unique_ptr<BroadPhaseCollisionManager>(
      new SpatialHashingCollisionManager(4, Vec3s::Constant(-10), Vec3s::Constant(kExtent + 10), 100000));
}

template <typename Manager>
void BM_UpdateAndSelfCollide(benchmark::State& state) {
  Scene scene;
  auto manager = make<Manager>();
  manager->registerObjects(scene.pointers);
  manager->setup();
  Counter counter;
  for (auto _ : state) {
    state.PauseTiming();
    scene.step();
    state.ResumeTiming();
    manager->update();
    manager->collide(&counter);
  }
  // The counter holds the sum over all iterations: 5000 pairs in 10 iterations give 500 per step.
  state.counters["pairs/step"] = benchmark::Counter(double(counter.pairs) / state.iterations());
}

BENCHMARK_TEMPLATE(BM_UpdateAndSelfCollide, DynamicAABBTreeCollisionManager)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_UpdateAndSelfCollide, DynamicAABBTreeArrayCollisionManager)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_UpdateAndSelfCollide, IntervalTreeCollisionManager)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_UpdateAndSelfCollide, SSaPCollisionManager)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_UpdateAndSelfCollide, SaPCollisionManager)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_UpdateAndSelfCollide, NaiveCollisionManager)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_UpdateAndSelfCollide, SpatialHashingCollisionManager)->Unit(benchmark::kMillisecond);

void BM_OctreeFromPoints(benchmark::State& state) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<Scalar> u(-5, 5);
  Matrixx3s points(100000, 3);
  // Scaling z by 0.1 makes a flat slab, 10 by 10 by 1.
  for (Eigen::Index i = 0; i < points.rows(); ++i) points.row(i) << u(rng), u(rng), 0.1 * u(rng);
  for (auto _ : state) benchmark::DoNotOptimize(makeOctree(points, 0.05));
}
BENCHMARK(BM_OctreeFromPoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
