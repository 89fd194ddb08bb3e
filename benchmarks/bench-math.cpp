// Small linear algebra of the dynamics library: Lanczos decompositions and power iterations.
#include <benchmark/benchmark.h>

#include "velkor/math/lanczos-decomposition.hpp"
#include "velkor/math/power-iteration.hpp"

namespace {

Eigen::MatrixXd randomSymmetric(Eigen::Index n) {
  std::srand(1);
  const Eigen::MatrixXd A = Eigen::MatrixXd::Random(n, n);
  return A + A.transpose();
}

// compute() of a 100×100 matrix for decomposition sizes 10, 50 and 100.
void BM_LanczosCompute100(benchmark::State& state) {
  const Eigen::MatrixXd A = randomSymmetric(100);
  velkor::LanczosDecompositionXd lanczos(A, state.range(0));
  for (auto _ : state) {
    lanczos.compute(A);
    benchmark::DoNotOptimize(lanczos.Ts().diagonal().data());
  }
}
BENCHMARK(BM_LanczosCompute100)->Arg(10)->Arg(50)->Arg(100);

void BM_LanczosResidual100(benchmark::State& state) {
  const Eigen::MatrixXd A = randomSymmetric(100);
  const velkor::LanczosDecompositionXd lanczos(A, 100);
  for (auto _ : state) benchmark::DoNotOptimize(lanczos.computeDecompositionResidual(A));
}
BENCHMARK(BM_LanczosResidual100);

// A run of exactly `max_it` iterations (the tolerance is never met) on an n×n matrix.
void BM_PowerIteration(benchmark::State& state) {
  const Eigen::Index n = state.range(0);
  const Eigen::MatrixXd A = randomSymmetric(n);
  velkor::PowerIterationAlgoTpl<Eigen::VectorXd> algo(n, 50, 1e-300);
  for (auto _ : state) {
    algo.reset();
    algo.run(A);
    benchmark::DoNotOptimize(algo.largest_eigen_value);
  }
  state.SetItemsProcessed(state.iterations() * 50);  // iterations of the power method
}
BENCHMARK(BM_PowerIteration)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
