// Small linear algebra of the dynamics library: Lanczos decompositions and power iterations.
#include <benchmark/benchmark.h>

#include "velkor/math/lanczos-decomposition.hpp"
#include "velkor/math/power-iteration.hpp"
#include "velkor/math/sincos.hpp"

#include <math.h>

#include <random>
#include <vector>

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

// Sine and cosine of one angle: the library's against the C library's, over 1024 angles in [-b, b] (b the
// argument: 1 as joint angles often are, 4 for all quadrants) taken in turn so that nothing is hoisted out of
// the loop (one call per iteration).
std::vector<double> sinCosAngles(double bound) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> dist(-bound, bound);
  std::vector<double> angles(1024);
  for (double& a : angles) a = dist(gen);
  return angles;
}

void BM_SinCos(benchmark::State& state) {
  const std::vector<double> angles = sinCosAngles(double(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    double s, c;
    velkor::math::sinCos(angles[i++ & 1023], s, c);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_SinCos)->Arg(1)->Arg(4);

void BM_SinCosLibm(benchmark::State& state) {
  const std::vector<double> angles = sinCosAngles(double(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    double s, c;
    const double x = angles[i++ & 1023];
    velkor::math::internal::libmSinCos(x, s, c);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_SinCosLibm)->Arg(1)->Arg(4);

#if VELKOR_SINCOS4
// Eight angles of [-4, 4] per iteration through the functions of several lanes: two calls of sinCos4 (argument 4)
// against one of sinCos8 (argument 8), as the joints' calcs take them.
void BM_SinCosEightAngles(benchmark::State& state) {
  const bool eight = state.range(0) == 8;
  if (!__builtin_cpu_supports("avx2") ||
      (eight && !(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")))) {
    state.SkipWithError("the processor lacks the instruction set");
    return;
  }
  const std::vector<double> angles = sinCosAngles(4);
  double pairs[8][2];
  double* out[8];
  for (int k = 0; k < 8; ++k) out[k] = pairs[k];
  std::size_t i = 0;
  for (auto _ : state) {
    const double* x = &angles[i & 1016];
    i += 8;
    if (eight) {
      velkor::math::sinCos8(x, out);
    } else {
      velkor::math::sinCos4(x, out);
      velkor::math::sinCos4(x + 4, out + 4);
    }
    benchmark::DoNotOptimize(pairs);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SinCosEightAngles)->Arg(4)->Arg(8);
#endif

}  // namespace

BENCHMARK_MAIN();
