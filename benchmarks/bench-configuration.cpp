// Configuration-space operations on the sample humanoid (free flyer + revolute limbs) and manipulator:
// integrate, difference and the integrate Jacobian, written into preallocated outputs as a controller would.
#include <benchmark/benchmark.h>

#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace {

using namespace velkor;

struct ConfigurationState {
  Model model;
  Eigen::VectorXd q0, q1, v, qout, dout;
  Eigen::MatrixXd J;
  explicit ConfigurationState(bool humanoid) {
    if (humanoid)
      buildModels::humanoid(model);
    else
      buildModels::manipulator(model);
    std::srand(3);
    const Eigen::VectorXd lower = -Eigen::VectorXd::Ones(model.nq);
    q0 = randomConfiguration(model, lower, Eigen::VectorXd(-lower));
    q1 = randomConfiguration(model, lower, Eigen::VectorXd(-lower));
    v = Eigen::VectorXd::Random(model.nv);
    qout.resize(model.nq);
    dout.resize(model.nv);
    J.resize(model.nv, model.nv);
  }
};

ConfigurationState& state(bool humanoid) {
  static ConfigurationState h(true), m(false);
  return humanoid ? h : m;
}

void BM_Integrate(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  for (auto _ : bs) {
    integrate(s.model, s.q0, s.v, s.qout);
    benchmark::DoNotOptimize(s.qout.data());
  }
}
void BM_Difference(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  for (auto _ : bs) {
    difference(s.model, s.q0, s.q1, s.dout);
    benchmark::DoNotOptimize(s.dout.data());
  }
}
void BM_DIntegrateArg0(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  for (auto _ : bs) {
    dIntegrate(s.model, s.q0, s.v, s.J, ARG0);
    benchmark::DoNotOptimize(s.J.data());
  }
}
void BM_DIntegrateArg1(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  for (auto _ : bs) {
    dIntegrate(s.model, s.q0, s.v, s.J, ARG1);
    benchmark::DoNotOptimize(s.J.data());
  }
}
void BM_DDifferenceArg0(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  for (auto _ : bs) {
    dDifference(s.model, s.q0, s.q1, s.J, ARG0);
    benchmark::DoNotOptimize(s.J.data());
  }
}

// Argument 1: the humanoid, 0: the manipulator.
BENCHMARK(BM_Integrate)->ArgName("humanoid")->Arg(1)->Arg(0);
BENCHMARK(BM_Difference)->ArgName("humanoid")->Arg(1)->Arg(0);
BENCHMARK(BM_DIntegrateArg0)->ArgName("humanoid")->Arg(1)->Arg(0);
BENCHMARK(BM_DIntegrateArg1)->ArgName("humanoid")->Arg(1)->Arg(0);
BENCHMARK(BM_DDifferenceArg0)->ArgName("humanoid")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
