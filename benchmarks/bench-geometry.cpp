// updateGeometryPlacements on the sample humanoid's 27 sample geometries, from stored joint placements and
// with the forward kinematics at q; computeCollisions and computeDistances over all their pairs (347) at
// the placements of q. One Data and one GeometryData reused across calls.
#include <benchmark/benchmark.h>

#include "humanoid-state.hpp"
#include "velkor/algorithm/geometry-collision.hpp"
#include "velkor/algorithm/geometry.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/multibody/sample-geometry-models.hpp"

namespace {

using namespace velkor;

using bench::HumanoidState;
using bench::state;

// The model is built by the lambda on the first call and kept for the whole run. Later calls
// return the same object, so the calls inside the timed loops cost little more than the check of
// the static.
const GeometryModel& humanoidGeometries() {
  static const GeometryModel geom_model = [] {
    GeometryModel gm;
    buildModels::humanoidGeometries(state().model, gm);
    return gm;
  }();
  return geom_model;
}

void BM_UpdateGeometryPlacementsFromData(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  // Runs once, outside the timed loop: the update below takes no q and reads the joint placements
  // this call leaves in data. Without it the loop would work from placements that do not belong to
  // s.q.
  forwardKinematics(s.model, data, s.q);
  GeometryData geom_data(humanoidGeometries());
  for (auto _ : bs) {
    updateGeometryPlacements(s.model, data, humanoidGeometries(), geom_data);
    benchmark::DoNotOptimize(geom_data.oMg.back());
  }
}
BENCHMARK(BM_UpdateGeometryPlacementsFromData);

void BM_UpdateGeometryPlacementsQ(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  GeometryData geom_data(humanoidGeometries());
  for (auto _ : bs) {
    // Given q, this overload also runs the forward kinematics in every iteration, so its time less
    // that of the benchmark above is roughly the cost of the kinematics.
    updateGeometryPlacements(s.model, data, humanoidGeometries(), geom_data, s.q);
    benchmark::DoNotOptimize(geom_data.oMg.back());
  }
}
BENCHMARK(BM_UpdateGeometryPlacementsQ);

const GeometryModel& humanoidAllPairs() {
  static const GeometryModel geom_model = [] {
    // A copy, so that the pairs added next stay out of the model the placement benchmarks use.
    GeometryModel gm = humanoidGeometries();
    gm.addAllCollisionPairs();
    return gm;
  }();
  return geom_model;
}

void BM_ComputeCollisionsAllPairs(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  GeometryData geom_data(humanoidAllPairs());
  // The placements are set once before the loop, which then times the collision queries alone.
  // geom_data is built from the same model that the queries receive, so the two must be changed
  // together.
  updateGeometryPlacements(s.model, data, humanoidAllPairs(), geom_data, s.q);
  for (auto _ : bs) benchmark::DoNotOptimize(computeCollisions(humanoidAllPairs(), geom_data, false));
}
BENCHMARK(BM_ComputeCollisionsAllPairs);

void BM_ComputeDistancesAllPairs(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  GeometryData geom_data(humanoidAllPairs());
  // As for the collisions, the placements stay fixed at s.q and every iteration measures the same
  // configuration.
  updateGeometryPlacements(s.model, data, humanoidAllPairs(), geom_data, s.q);
  for (auto _ : bs) benchmark::DoNotOptimize(computeDistances(humanoidAllPairs(), geom_data));
}
BENCHMARK(BM_ComputeDistancesAllPairs);

}  // namespace

BENCHMARK_MAIN();
