// Inverse dynamics (rnea), the joint-space inertia (crba) and forward dynamics (aba) on the sample humanoid
// with its free flyer, at a fixed random state; one Data reused across calls, as a controller would.
#include <benchmark/benchmark.h>

#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace {

using namespace velkor;

struct HumanoidState {
  Model model;
  Eigen::VectorXd q, v, a, tau;
  HumanoidState() {
    buildModels::humanoid(model);
    std::srand(3);
    q = Eigen::VectorXd::Random(model.nq);
    q.segment<4>(3).normalize();  // the free flyer's quaternion
    v = Eigen::VectorXd::Random(model.nv);
    a = Eigen::VectorXd::Random(model.nv);
    tau = Eigen::VectorXd::Random(model.nv);
  }
};

const HumanoidState& state() {
  static const HumanoidState s;
  return s;
}

void BM_Rnea(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(rnea(s.model, data, s.q, s.v, s.a).data());
}
BENCHMARK(BM_Rnea);

void BM_NonLinearEffects(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(nonLinearEffects(s.model, data, s.q, s.v).data());
}
BENCHMARK(BM_NonLinearEffects);

void BM_Crba(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(crba(s.model, data, s.q).data());
}
BENCHMARK(BM_Crba);

void BM_Aba(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(aba(s.model, data, s.q, s.v, s.tau).data());
}
BENCHMARK(BM_Aba);

}  // namespace

BENCHMARK_MAIN();
