// The hot-path spatial operations: each benchmark cycles through a table of random inputs, so that the timings
// include the data movement an algorithm sees, and reports the time per operation. Compare with the operation's
// floating-point count at one flop per cycle.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "velkor/spatial/spatial.hpp"

using namespace velkor;

namespace {

// The index wraps with k = (k + 1) & (kTable - 1), which is a modulo only for a power of two: 255
// + 1 = 256, and 256 & 255 = 0. Another size would skip entries.
constexpr std::size_t kTable = 256;  // a power of two, small enough to stay in L1

// Input table shared by the benchmarks below. The aligned allocator gives fixed-size Eigen members
// the alignment that vectorised loads expect.
struct Inputs {
  std::vector<SE3, Eigen::aligned_allocator<SE3>> M, N;
  std::vector<Motion, Eigen::aligned_allocator<Motion>> v, w;
  std::vector<Inertia, Eigen::aligned_allocator<Inertia>> I;
  Inputs() {
    // Eigen's random values come from std::rand, so a fixed seed before the first draw repeats the
    // inputs from run to run. Adding or reordering draws below changes the values that follow.
    std::srand(42);
    for (std::size_t k = 0; k < kTable; ++k) {
      M.push_back(SE3::Random());
      N.push_back(SE3::Random());
      v.push_back(Motion::Random());
      w.push_back(Motion::Random());
      I.push_back(Inertia::Random());
    }
  }
};
// Built on the first call and kept. The benchmarks call it before their loops, so filling the
// table is never timed.
const Inputs& inputs() {
  static const Inputs in;
  return in;
}

// Pattern of the benchmarks that follow: DoNotOptimize keeps the otherwise unused result from
// being removed, and one item is counted per iteration. No iteration needs the result of the one
// before, so the processor may overlap them and the time reflects throughput more than latency.
void BM_MotionCrossMotion(benchmark::State& state) {
  const Inputs& in = inputs();
  std::size_t k = 0;
  for (auto _ : state) {
    Motion r = in.v[k].cross(in.w[k]);
    benchmark::DoNotOptimize(r);
    k = (k + 1) & (kTable - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MotionCrossMotion);

void BM_InertiaTimesMotion(benchmark::State& state) {
  const Inputs& in = inputs();
  std::size_t k = 0;
  for (auto _ : state) {
    Force f = in.I[k] * in.v[k];
    benchmark::DoNotOptimize(f);
    k = (k + 1) & (kTable - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InertiaTimesMotion);

void BM_InertiaSE3Action(benchmark::State& state) {
  const Inputs& in = inputs();
  std::size_t k = 0;
  for (auto _ : state) {
    Inertia r = in.I[k].se3Action(in.M[k]);
    benchmark::DoNotOptimize(r);
    k = (k + 1) & (kTable - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InertiaSE3Action);

void BM_SE3Composition(benchmark::State& state) {
  const Inputs& in = inputs();
  std::size_t k = 0;
  for (auto _ : state) {
    SE3 r = in.M[k] * in.N[k];
    benchmark::DoNotOptimize(r);
    k = (k + 1) & (kTable - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SE3Composition);

void BM_SE3ActOnMotion(benchmark::State& state) {
  const Inputs& in = inputs();
  std::size_t k = 0;
  for (auto _ : state) {
    Motion r = in.M[k].act(in.v[k]);
    benchmark::DoNotOptimize(r);
    k = (k + 1) & (kTable - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SE3ActOnMotion);

void BM_Log6(benchmark::State& state) {
  const Inputs& in = inputs();
  std::size_t k = 0;
  for (auto _ : state) {
    Motion r = log6(in.M[k]);
    benchmark::DoNotOptimize(r);
    k = (k + 1) & (kTable - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Log6);

void BM_Exp6(benchmark::State& state) {
  const Inputs& in = inputs();
  std::size_t k = 0;
  for (auto _ : state) {
    SE3 r = exp6(in.v[k]);
    benchmark::DoNotOptimize(r);
    k = (k + 1) & (kTable - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Exp6);

// Reference points for the transcendental share of exp6 and log6.
void BM_SinCos(benchmark::State& state) {
  const Inputs& in = inputs();
  std::size_t k = 0;
  for (auto _ : state) {
    // The rotation angle of the motion that BM_Exp6 takes at the same index. The norm, with its
    // square root, is timed along with the sine and cosine.
    const double t = in.v[k].angular().norm();
    double s = std::sin(t), c = std::cos(t);
    // Both results are kept separately, so that neither call can be dropped.
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(c);
    k = (k + 1) & (kTable - 1);
  }
}
BENCHMARK(BM_SinCos);

}  // namespace

BENCHMARK_MAIN();
