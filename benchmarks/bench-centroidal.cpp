// Centre-of-mass Jacobians, the centroidal map and computeAllTerms on the sample humanoid (with its free flyer)
// and the sample manipulator, at a fixed random state; one Data reused across calls. computeAllTerms is set
// beside the separate algorithms it replaces.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "velkor/algorithm/center-of-mass.hpp"
#include "velkor/algorithm/centroidal.hpp"
#include "velkor/algorithm/compute-all-terms.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/energy.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace {

using namespace velkor;

// Times centre-of-mass and centroidal algorithms on two models. The benchmark argument picks the
// Sample, 0 for the manipulator and 1 for the humanoid, and sample() returns it as a shared const
// object. Each run creates its own Data before the loop, so that allocation is not measured and
// successive iterations overwrite the same storage. BM_ComputeAllTerms and BM_SeparateTerms take
// the same inputs, so their times can be compared directly.
struct Sample {
  Model model;
  Eigen::VectorXd q, v;
  explicit Sample(bool humanoid) {
    if (humanoid)
      buildModels::humanoid(model);
    else
      buildModels::manipulator(model);
    // Eigen's Random draws from std::rand, so seeding in the constructor makes each state
    // independent of which Sample is built first.
    std::srand(5);
    q = Eigen::VectorXd::Random(model.nq);
    // Entries 3 to 6 must have unit norm to stand for a rotation, which random values do not: (1,
    // 1, 1, 1) has norm 2 and becomes (0.5, 0.5, 0.5, 0.5).
    if (humanoid) q.segment<4>(3).normalize();  // the free flyer's quaternion
    v = Eigen::VectorXd::Random(model.nv);
  }
};

const Sample& sample(int humanoid) {
  // The first call builds both models, whichever was asked for. The benchmarks call sample()
  // before their loops, so this is not timed.
  static const Sample manipulator(false), humanoidModel(true);
  return humanoid ? humanoidModel : manipulator;
}

void BM_JacobianCenterOfMass(benchmark::State& bs) {
  const Sample& s = sample(static_cast<int>(bs.range(0)));
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(jacobianCenterOfMass(s.model, data, s.q).data());
}
BENCHMARK(BM_JacobianCenterOfMass)->ArgName("humanoid")->Arg(0)->Arg(1);

void BM_JacobianCenterOfMassFromPlacements(benchmark::State& bs) {
  const Sample& s = sample(static_cast<int>(bs.range(0)));
  Data data(s.model);
  // The overload timed below receives no q and relies on the placements left in data. One call is
  // enough because q does not change.
  forwardKinematics(s.model, data, s.q);
  for (auto _ : bs) benchmark::DoNotOptimize(jacobianCenterOfMass(s.model, data, true).data());
}
BENCHMARK(BM_JacobianCenterOfMassFromPlacements)->ArgName("humanoid")->Arg(0)->Arg(1);

void BM_Ccrba(benchmark::State& bs) {
  const Sample& s = sample(static_cast<int>(bs.range(0)));
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(ccrba(s.model, data, s.q, s.v).data());
}
BENCHMARK(BM_Ccrba)->ArgName("humanoid")->Arg(0)->Arg(1);

void BM_Dccrba(benchmark::State& bs) {
  const Sample& s = sample(static_cast<int>(bs.range(0)));
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(dccrba(s.model, data, s.q, s.v).data());
}
BENCHMARK(BM_Dccrba)->ArgName("humanoid")->Arg(0)->Arg(1);

void BM_ComputeAllTerms(benchmark::State& bs) {
  const Sample& s = sample(static_cast<int>(bs.range(0)));
  Data data(s.model);
  for (auto _ : bs) {
    computeAllTerms(s.model, data, s.q, s.v);
    benchmark::DoNotOptimize(data.M.data());
  }
}
BENCHMARK(BM_ComputeAllTerms)->ArgName("humanoid")->Arg(0)->Arg(1);

// The same quantities from the separate algorithms.
void BM_SeparateTerms(benchmark::State& bs) {
  const Sample& s = sample(static_cast<int>(bs.range(0)));
  Data data(s.model);
  for (auto _ : bs) {
    // Each call is given q again, unlike the benchmark that starts from stored placements, so the
    // sum includes whatever kinematics the algorithms repeat.
    crba(s.model, data, s.q);
    nonLinearEffects(s.model, data, s.q, s.v);
    computeGeneralizedGravity(s.model, data, s.q);
    jacobianCenterOfMass(s.model, data, s.q);
    ccrba(s.model, data, s.q, s.v);
    computeKineticEnergy(s.model, data, s.q, s.v);
    computePotentialEnergy(s.model, data, s.q);
    benchmark::DoNotOptimize(data.M.data());
  }
}
BENCHMARK(BM_SeparateTerms)->ArgName("humanoid")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
