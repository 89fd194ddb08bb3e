// Inverse dynamics (rnea), the joint-space inertia (crba) and forward dynamics (aba) on the sample humanoid
// with its free flyer, at a fixed random state; one Data reused across calls, as a controller would.
#include <benchmark/benchmark.h>

#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/compute-minverse.hpp"
#include "velkor/algorithm/cholesky.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/coriolis.hpp"
#include "velkor/algorithm/regressor.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "humanoid-state.hpp"

namespace {

using namespace velkor;

using bench::HumanoidState;
using bench::state;

void BM_Rnea(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  // DoNotOptimize receives the pointer to the result's coefficients, so the call is kept without
  // copying the vector inside the timed loop.
  for (auto _ : bs) benchmark::DoNotOptimize(rnea(s.model, data, s.q, s.v, s.a).data());
}
BENCHMARK(BM_Rnea);

// With no acceleration argument, this gives the torque at zero acceleration (velocity effects and
// gravity). Set beside BM_Rnea, it shows what leaving the acceleration out saves.
void BM_NonLinearEffects(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(nonLinearEffects(s.model, data, s.q, s.v).data());
}
BENCHMARK(BM_NonLinearEffects);

// State for the two manipulator benchmarks below. The seed is set just before the draws, so q, v
// and a are the same in every run as long as their order and sizes stay as they are; inserting a
// draw before one of them changes it and those after it.
struct ManipulatorMotion {
  Model model;
  Eigen::VectorXd q, v, a;
  ManipulatorMotion() {
    buildModels::manipulator(model);
    std::srand(4);
    q = Eigen::VectorXd::Random(model.nq);
    v = Eigen::VectorXd::Random(model.nv);
    a = Eigen::VectorXd::Random(model.nv);
  }
};

const ManipulatorMotion& manipulatorMotion() {
  // Built at the first call and then shared. The library may enter a benchmark function several
  // times while it settles the iteration count, and this keeps the model from being built again
  // each time.
  static const ManipulatorMotion s;
  return s;
}

void BM_RneaManipulator(benchmark::State& bs) {
  const ManipulatorMotion& s = manipulatorMotion();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(rnea(s.model, data, s.q, s.v, s.a).data());
}
BENCHMARK(BM_RneaManipulator);

void BM_NonLinearEffectsManipulator(benchmark::State& bs) {
  const ManipulatorMotion& s = manipulatorMotion();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(nonLinearEffects(s.model, data, s.q, s.v).data());
}
BENCHMARK(BM_NonLinearEffectsManipulator);

void BM_RneaExternalForces(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  // Force::Random() is evaluated once and the vector constructor copies it, so all njoints entries
  // hold the same force. The aligned allocator provides the alignment that fixed-size Eigen types
  // may need.
  std::vector<Force, Eigen::aligned_allocator<Force>> fext(s.model.njoints, Force::Random());
  for (auto _ : bs) benchmark::DoNotOptimize(rnea(s.model, data, s.q, s.v, s.a, fext).data());
}
BENCHMARK(BM_RneaExternalForces);

void BM_GeneralizedGravity(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  // Only q enters: this is the torque that holds the robot still against gravity, the part of the
  // nonlinear effects that remains at zero velocity.
  for (auto _ : bs) benchmark::DoNotOptimize(computeGeneralizedGravity(s.model, data, s.q).data());
}
BENCHMARK(BM_GeneralizedGravity);

void BM_CoriolisMatrix(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(computeCoriolisMatrix(s.model, data, s.q, s.v).data());
}
BENCHMARK(BM_CoriolisMatrix);

void BM_JointTorqueRegressor(benchmark::State& bs) {
  const HumanoidState& s = state();
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(computeJointTorqueRegressor(s.model, data, s.q, s.v, s.a).data());
}
BENCHMARK(BM_JointTorqueRegressor);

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

// The joint-space inertia in both conventions and its factorisation with one solve, on the humanoid (nv = 34)
// and on the manipulator (nv = 6).
struct ManipulatorState {
  Model model;
  Eigen::VectorXd q;
  ManipulatorState() {
    buildModels::manipulator(model);
    std::srand(5);
    // Unlike the humanoid states, this q needs no normalisation, as the manipulator has no free
    // flyer and so no quaternion at entries 3 to 6.
    q = Eigen::VectorXd::Random(model.nq);
  }
};

template <bool humanoid>
void crbaInConvention(benchmark::State& bs, Convention convention) {
  // A static in a function template exists once per instantiation, so the humanoid instantiation
  // builds a manipulator too, though it never reads it. Construction happens at the first call,
  // before the timed loop.
  static const ManipulatorState manipulator;
  const Model& model = humanoid ? state().model : manipulator.model;
  const Eigen::VectorXd& q = humanoid ? state().q : manipulator.q;
  Data data(model);
  for (auto _ : bs) benchmark::DoNotOptimize(crba(model, data, q, convention).data());
}
void BM_CrbaLocalHumanoid(benchmark::State& bs) { crbaInConvention<true>(bs, Convention::LOCAL); }
void BM_CrbaWorldHumanoid(benchmark::State& bs) { crbaInConvention<true>(bs, Convention::WORLD); }
void BM_CrbaLocalManipulator(benchmark::State& bs) { crbaInConvention<false>(bs, Convention::LOCAL); }
void BM_CrbaWorldManipulator(benchmark::State& bs) { crbaInConvention<false>(bs, Convention::WORLD); }
BENCHMARK(BM_CrbaLocalHumanoid);
BENCHMARK(BM_CrbaWorldHumanoid);
BENCHMARK(BM_CrbaLocalManipulator);
BENCHMARK(BM_CrbaWorldManipulator);

template <bool humanoid>
void choleskyDecomposeSolve(benchmark::State& bs) {
  static const ManipulatorState manipulator;
  const Model& model = humanoid ? state().model : manipulator.model;
  const Eigen::VectorXd& q = humanoid ? state().q : manipulator.q;
  Data data(model);
  // crba does not write every entry of M, so the matrix is cleared first to give the remaining
  // ones a defined value.
  data.M.setZero();
  // Called once, before the loop: the timing covers the factorisation and one solve, not the
  // computation of M. Each iteration factorises again from this same Data.
  crba(model, data, q);
  Eigen::VectorXd y = Eigen::VectorXd::Ones(model.nv);
  for (auto _ : bs) {
    cholesky::decompose(model, data);
    benchmark::DoNotOptimize(cholesky::solve(model, data, y).data());
  }
}
void BM_CholeskyDecomposeSolveHumanoid(benchmark::State& bs) { choleskyDecomposeSolve<true>(bs); }
void BM_CholeskyDecomposeSolveManipulator(benchmark::State& bs) { choleskyDecomposeSolve<false>(bs); }
BENCHMARK(BM_CholeskyDecomposeSolveHumanoid);
BENCHMARK(BM_CholeskyDecomposeSolveManipulator);

// Forward dynamics in both conventions and the inverse joint-space inertia, on the humanoid and the manipulator.
struct SampleState {
  Model model;
  Eigen::VectorXd q, v, tau;
  explicit SampleState(bool humanoid) {
    if (humanoid)
      buildModels::humanoid(model);
    else
      buildModels::manipulator(model);
    // The seed is set after the model is built, so whatever the builder draws cannot shift the
    // state. It is also the seed of ManipulatorState, whose q is drawn first as well, so the
    // manipulator has the same configuration in both.
    std::srand(5);
    q = Eigen::VectorXd::Random(model.nq);
    // The free flyer's orientation is a quaternion at q[3] to q[6], after three translation
    // entries. Four random numbers do not have unit norm, and without this step they would not
    // represent a rotation.
    if (humanoid) q.segment<4>(3).normalize();
    v = Eigen::VectorXd::Random(model.nv);
    tau = Eigen::VectorXd::Random(model.nv);
  }
};

const SampleState& sampleState(bool humanoid) {
  // The first call builds both samples, whichever one is asked for; later calls only choose
  // between the two references.
  static const SampleState h(true), m(false);
  return humanoid ? h : m;
}

void BM_AbaConvention(benchmark::State& bs) {
  const SampleState& s = sampleState(bs.range(0) != 0);
  const Convention c = bs.range(1) != 0 ? Convention::LOCAL : Convention::WORLD;
  Data data(s.model);
  for (auto _ : bs) benchmark::DoNotOptimize(aba(s.model, data, s.q, s.v, s.tau, c).data());
}
// The pairs are (humanoid, local): {1, 0} runs the humanoid in the world convention, {0, 1} the
// manipulator in the local one.
BENCHMARK(BM_AbaConvention)->ArgNames({"humanoid", "local"})->Args({1, 1})->Args({1, 0})->Args({0, 1})->Args({0, 0});

void BM_ComputeMinverse(benchmark::State& bs) {
  const SampleState& s = sampleState(bs.range(0) != 0);
  Data data(s.model);
  // This overload takes q and so does all its work from the configuration on every iteration,
  // unlike the overload timed in BM_ComputeMinverseAfterAba.
  for (auto _ : bs) benchmark::DoNotOptimize(computeMinverse(s.model, data, s.q).data());
}
BENCHMARK(BM_ComputeMinverse)->ArgNames({"humanoid"})->Arg(1)->Arg(0);

void BM_ComputeMinverseAfterAba(benchmark::State& bs) {
  const SampleState& s = sampleState(bs.range(0) != 0);
  Data data(s.model);
  // The overload without q has only data to work from, so aba must have run on this same Data
  // first. It stays outside the loop, and the figure is the extra cost of the inverse for a caller
  // that has just computed forward dynamics.
  aba(s.model, data, s.q, s.v, s.tau);
  for (auto _ : bs) benchmark::DoNotOptimize(computeMinverse(s.model, data).data());
}
BENCHMARK(BM_ComputeMinverseAfterAba)->ArgNames({"humanoid"})->Arg(1)->Arg(0);

// The same humanoid tree with every joint placed by a random rotation and translation: no joint takes the
// shortcuts of axis-aligned placements, so this is the cost of the general path.
struct RandomlyPlacedHumanoid {
  Model model;
  Eigen::VectorXd q, v, a, tau;
  RandomlyPlacedHumanoid() {
    // Seeded before the model is built, unlike in the other states here, because the joint
    // placements are random too: this one seed fixes both the tree and the state drawn after it.
    std::srand(6);
    buildModels::humanoidRandom(model);
    q = Eigen::VectorXd::Random(model.nq);
    q.segment<4>(3).normalize();
    v = Eigen::VectorXd::Random(model.nv);
    a = Eigen::VectorXd::Random(model.nv);
    tau = Eigen::VectorXd::Random(model.nv);
  }
};

void BM_RandomlyPlacedHumanoid(benchmark::State& bs) {
  // One static for all three arguments, so rnea, crba and aba are timed on the same placements and
  // the same state.
  static const RandomlyPlacedHumanoid s;
  Data data(s.model);
  // The algorithm is chosen outside the timed loops, so no iteration pays for the switch. Argument
  // 0 runs rnea, 1 crba, and 2 reaches aba through the default case.
  switch (bs.range(0)) {
    case 0:
      for (auto _ : bs) benchmark::DoNotOptimize(rnea(s.model, data, s.q, s.v, s.a).data());
      break;
    case 1:
      for (auto _ : bs) benchmark::DoNotOptimize(crba(s.model, data, s.q, Convention::LOCAL).data());
      break;
    default:
      for (auto _ : bs) benchmark::DoNotOptimize(aba(s.model, data, s.q, s.v, s.tau, Convention::LOCAL).data());
  }
}
BENCHMARK(BM_RandomlyPlacedHumanoid)->ArgNames({"rnea0_crba1_aba2"})->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
