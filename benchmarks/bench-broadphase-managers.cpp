// Collision check of the sample humanoid among 1000 small static obstacles (spheres scattered in a 4 m cube
// about it; every robot geometry paired with every obstacle and with the other robot geometries): the
// whole-model pass over all pairs against the broad-phase managers of every kind, forward kinematics at q
// included in both.
#include <benchmark/benchmark.h>

#include <random>

#include "humanoid-state.hpp"
#include "ostrel/shape/sphere.hpp"
#include "velkor/algorithm/broadphase.hpp"
#include "velkor/algorithm/geometry-collision.hpp"
#include "velkor/multibody/sample-geometry-models.hpp"

namespace {

using namespace velkor;

using bench::state;

// Times computeCollisions on one shared scene, through the geometry model's own pair list in one
// benchmark and through a manager type in the other. scene() builds the geometry model on first
// use and hands the same const object to both, so geometry indices and pairs agree between runs.
// Each run creates its Data, GeometryData and manager ahead of the timed loop, which keeps their
// construction out of the figures. The last result is reported as "colliding", so the variants can
// be compared.
const GeometryModel& scene() {
  static const GeometryModel geom_model = [] {
    GeometryModel gm;
    buildModels::humanoidGeometries(state().model, gm);
    gm.addAllCollisionPairs();
    // Taken before the first obstacle is appended: indices below this are robot geometries,
    // indices from it upwards are obstacles.
    const std::size_t robot = gm.geometryObjects.size();
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (int i = 0; i < 1000; ++i) {
      SE3 placement = SE3::Identity();
      placement.translation() = Eigen::Vector3d(u(rng), u(rng), u(rng));
      gm.addGeometryObject(GeometryObject("obstacle_" + std::to_string(i), 0, placement,
                                          std::make_shared<ostrel::Sphere>(0.05)));
    }
    // The call that adds all pairs ran while only the robot was present, so obstacles are paired
    // here with robot geometries alone. Pairing the 1000 obstacles with each other would add 1000
    // * 999 / 2 = 499500 pairs.
    for (std::size_t g = 0; g < robot; ++g)
      for (std::size_t o = robot; o < gm.geometryObjects.size(); ++o) gm.addCollisionPair(CollisionPair(g, o));
    return gm;
  }();
  return geom_model;
}

void BM_ComputeCollisionsAllPairs(benchmark::State& bs) {
  Data data(state().model);
  GeometryData geom_data(scene());
  bool colliding = false;
  for (auto _ : bs) colliding = computeCollisions(state().model, data, scene(), geom_data, state().q);
  bs.counters["pairs"] = static_cast<double>(scene().collisionPairs.size());
  bs.counters["colliding"] = colliding;
}
BENCHMARK(BM_ComputeCollisionsAllPairs)->Unit(benchmark::kMicrosecond);

template <typename Wrapper>
void BM_Manager(benchmark::State& bs) {
  Data data(state().model);
  GeometryData geom_data(scene());
  // The manager is given addresses, so it is declared after geom_data and destroyed before it.
  Wrapper manager(&state().model, &scene(), &geom_data);
  bool colliding = false;
  for (auto _ : bs) colliding = computeCollisions(state().model, data, manager, state().q);
  bs.counters["colliding"] = colliding;
}
BENCHMARK_TEMPLATE(BM_Manager, BroadPhaseManagerTpl<ostrel::DynamicAABBTreeCollisionManager>)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Manager, BroadPhaseManagerTpl<ostrel::DynamicAABBTreeArrayCollisionManager>)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Manager, BroadPhaseManagerTpl<ostrel::SSaPCollisionManager>)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Manager, BroadPhaseManagerTpl<ostrel::SaPCollisionManager>)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Manager, BroadPhaseManagerTpl<ostrel::NaiveCollisionManager>)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Manager, BroadPhaseManagerTpl<ostrel::IntervalTreeCollisionManager>)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Manager, TreeBroadPhaseManagerTpl<ostrel::DynamicAABBTreeCollisionManager>)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
