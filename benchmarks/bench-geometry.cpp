// updateGeometryPlacements on the sample humanoid's 27 sample geometries, from stored joint placements and
// with the forward kinematics at q; one Data and one GeometryData reused across calls.
#include <benchmark/benchmark.h>

#include "humanoid-state.hpp"
#include "velkor/algorithm/geometry.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/multibody/sample-geometry-models.hpp"

namespace {

using namespace velkor;

using bench::HumanoidState;
using bench::state;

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
    updateGeometryPlacements(s.model, data, humanoidGeometries(), geom_data, s.q);
    benchmark::DoNotOptimize(geom_data.oMg.back());
  }
}
BENCHMARK(BM_UpdateGeometryPlacementsQ);

}  // namespace

BENCHMARK_MAIN();
