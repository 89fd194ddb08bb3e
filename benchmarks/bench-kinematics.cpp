// Forward kinematics to the placement, velocity and acceleration levels, the joint Jacobians and their time
// variation on the sample humanoid with its free flyer, at a fixed random state; one Data reused across
// calls, as a controller would.
#include <benchmark/benchmark.h>

#include "velkor/algorithm/frames.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "humanoid-state.hpp"

namespace {

using namespace velkor;

using bench::HumanoidState;
using bench::state;

void BM_ForwardKinematicsQ(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) {
    forwardKinematics(s.model, data, s.q);
    benchmark::DoNotOptimize(data.oMi.back());
  }
}
BENCHMARK(BM_ForwardKinematicsQ);

void BM_ForwardKinematicsQV(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) {
    forwardKinematics(s.model, data, s.q, s.v);
    benchmark::DoNotOptimize(data.v.back());
  }
}
BENCHMARK(BM_ForwardKinematicsQV);

void BM_ForwardKinematicsQVA(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) {
    forwardKinematics(s.model, data, s.q, s.v, s.a);
    benchmark::DoNotOptimize(data.a.back());
  }
}
BENCHMARK(BM_ForwardKinematicsQVA);

void BM_ComputeJointJacobians(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(computeJointJacobians(s.model, data, s.q).data());
}
BENCHMARK(BM_ComputeJointJacobians);

void BM_ComputeJointJacobiansTimeVariation(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(computeJointJacobiansTimeVariation(s.model, data, s.q, s.v).data());
}
BENCHMARK(BM_ComputeJointJacobiansTimeVariation);

void BM_FramesForwardKinematics(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) {
    framesForwardKinematics(s.model, data, s.q);
    benchmark::DoNotOptimize(data.oMf.back());
  }
}
BENCHMARK(BM_FramesForwardKinematics);

}  // namespace

BENCHMARK_MAIN();
