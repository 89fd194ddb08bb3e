// Analytic derivatives on the sample humanoid with its free flyer, at a fixed random state; one Data reused
// across calls: the RNEA and ABA derivatives, the kinematic pass they share, the frame velocity and
// acceleration derivatives of the last frame, and the centroidal derivatives.
#include <benchmark/benchmark.h>

#include "velkor/algorithm/aba-derivatives.hpp"
#include "velkor/algorithm/centroidal-derivatives.hpp"
#include "velkor/algorithm/frames-derivatives.hpp"
#include "velkor/algorithm/kinematics-derivatives.hpp"
#include "velkor/algorithm/rnea-derivatives.hpp"
#include "humanoid-state.hpp"

namespace {

using namespace velkor;

using bench::HumanoidState;
using bench::state;

// The result matrices are members of the Data that also serves as workspace, so they are allocated
// once before the loop and overwritten on every iteration.
void BM_ComputeRNEADerivatives(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) {
    // The last three arguments are outputs: the derivatives of the torque by q, v and a. The
    // torque is linear in the acceleration with the joint-space inertia as its factor, hence M in
    // the third place.
    computeRNEADerivatives(s.model, data, s.q, s.v, s.a, data.dtau_dq, data.dtau_dv, data.M);
    benchmark::DoNotOptimize(data.dtau_dq.data());
  }
}
BENCHMARK(BM_ComputeRNEADerivatives);

void BM_ComputeABADerivatives(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) {
    // Forward dynamics starts from a torque, so this takes s.tau where the RNEA derivatives take
    // s.a.
    computeABADerivatives(s.model, data, s.q, s.v, s.tau);
    benchmark::DoNotOptimize(data.ddq_dq.data());
  }
}
BENCHMARK(BM_ComputeABADerivatives);

// Times on its own the pass that the two frame benchmarks below run once before their loops; a
// caller at a new state pays for this pass plus the getter.
void BM_ComputeForwardKinematicsDerivatives(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) {
    computeForwardKinematicsDerivatives(s.model, data, s.q, s.v, s.a);
    benchmark::DoNotOptimize(data.dAdq.data());
  }
}
BENCHMARK(BM_ComputeForwardKinematicsDerivatives);

void BM_GetFrameVelocityDerivatives(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  // The getter receives no q, v or a and works from what this pass leaves in data. The state is
  // constant, so one call serves all iterations and stays out of the timing.
  computeForwardKinematicsDerivatives(s.model, data, s.q, s.v, s.a);
  Data::Matrix6x v_dq(6, s.model.nv), v_dv(6, s.model.nv);
  // Frame indices start at 0, so the last frame is nframes - 1.
  const FrameIndex f = FrameIndex(s.model.nframes - 1);
  for (auto _ : bs) {
    getFrameVelocityDerivatives(s.model, data, f, LOCAL, v_dq, v_dv);
    benchmark::DoNotOptimize(v_dq.data());
  }
}
BENCHMARK(BM_GetFrameVelocityDerivatives);

void BM_GetFrameAccelerationDerivatives(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  computeForwardKinematicsDerivatives(s.model, data, s.q, s.v, s.a);
  // An acceleration depends on q, v and a, which gives three derivatives beside the velocity's
  // derivative by q. Each has one column per velocity coordinate.
  Data::Matrix6x v_dq(6, s.model.nv), a_dq(6, s.model.nv), a_dv(6, s.model.nv), a_da(6, s.model.nv);
  const FrameIndex f = FrameIndex(s.model.nframes - 1);
  for (auto _ : bs) {
    getFrameAccelerationDerivatives(s.model, data, f, LOCAL, v_dq, a_dq, a_dv, a_da);
    benchmark::DoNotOptimize(a_dq.data());
  }
}
BENCHMARK(BM_GetFrameAccelerationDerivatives);

void BM_ComputeCentroidalDynamicsDerivatives(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  Data::Matrix6x d1(6, s.model.nv), d2(6, s.model.nv), d3(6, s.model.nv), d4(6, s.model.nv);
  for (auto _ : bs) {
    computeCentroidalDynamicsDerivatives(s.model, data, s.q, s.v, s.a, d1, d2, d3, d4);
    benchmark::DoNotOptimize(d2.data());
  }
}
BENCHMARK(BM_ComputeCentroidalDynamicsDerivatives);

}  // namespace

BENCHMARK_MAIN();
