// crba (the default, local convention) on generated models of a few hundred joints, whose force sets take
// megabytes: chains of nv 210, 320 and 418, and trees (a complete binary tree, four limbs on a base) of nv 512
// and 800; revolute joints about x, y, z in turn, frames translated only. Per call on one Data and on two and
// four Data of the model taking turns (a planner beside a controller, rollouts), and the first call on a new
// Data or a copy against the calls after it (chains from nv 32 as well); and the steps by which the module
// returns the whole matrix, beside their plain forms. `--no-huge-pages` (before the benchmark's own flags)
// turns transparent huge pages off for the process first, for the same figures where the system backs large
// allocations by huge pages of its own accord (the setting "always").
#include <benchmark/benchmark.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/extras/crba-gaps.hpp"
#include "velkor/algorithm/extras/mirror-triangle.hpp"

namespace {

using namespace velkor;

const char* const kShapes[] = {"chain", "binary tree", "four limbs"};

/// The parent link of link k (1 ... n) in shape `shape`, 0 being the base, the links numbered depth first (the
/// order in which a model lists its joints, each subtree's columns together).
int parentLink(int shape, int k, int n) {
  if (shape == 0) return k - 1;
  if (shape == 2) {
    const int limb = (n - 1 + 3) / 4;
    return k == 1 ? 0 : ((k - 2) % limb == 0 ? 1 : k - 1);
  }
  // The complete binary tree: heap node h has children 2h and 2h + 1, renumbered in depth-first order.
  static std::vector<int> parent;
  if (int(parent.size()) != n + 1) {
    parent.assign(std::size_t(n) + 1, 0);
    int next = 0;
    std::vector<std::pair<int, int>> stack = {{1, 0}};  // (heap node, parent link)
    while (!stack.empty()) {
      const auto [h, above] = stack.back();
      stack.pop_back();
      if (h > n) continue;
      const int k = ++next;
      parent[std::size_t(k)] = above;
      stack.emplace_back(2 * h + 1, k);
      stack.emplace_back(2 * h, k);
    }
  }
  return parent[std::size_t(k)];
}

struct Generated {
  Model model;
  Eigen::VectorXd q;
  Generated(int shape, int n) {
    std::srand(unsigned(11 + n + 1000 * shape));
    std::vector<JointIndex> joint(std::size_t(n) + 1, 0);
    for (int k = 1; k <= n; ++k) {
      const JointModel kinds[3] = {JointModel(JointModelRX()), JointModel(JointModelRY()), JointModel(JointModelRZ())};
      const Eigen::Vector3d t = 0.02 * Eigen::Vector3d::Random() + Eigen::Vector3d(0, 0, 0.1);
      joint[std::size_t(k)] = model.addJoint(joint[std::size_t(parentLink(shape, k, n))], kinds[k % 3],
                                             SE3(Eigen::Matrix3d::Identity(), t), "j" + std::to_string(k));
      model.appendBodyToJoint(joint[std::size_t(k)], Inertia::Random(), SE3::Identity());
    }
    q = Eigen::VectorXd::Random(model.nq);
  }
};

/// The model of each shape and size, built once.
const Generated& generated(int shape, int n) {
  static std::vector<std::pair<std::pair<int, int>, std::unique_ptr<Generated>>> cache;
  for (const auto& entry : cache)
    if (entry.first == std::make_pair(shape, n)) return *entry.second;
  cache.emplace_back(std::make_pair(shape, n), std::make_unique<Generated>(shape, n));
  return *cache.back().second;
}

/// crba on `datas` Data of the model in turn, each called once before the timing starts.
void BM_CrbaInTurn(benchmark::State& bs) {
  const Generated& g = generated(int(bs.range(0)), int(bs.range(1)));
  std::vector<std::unique_ptr<Data>> datas;
  for (int k = 0; k < bs.range(2); ++k) {
    datas.push_back(std::make_unique<Data>(g.model));
    crba(g.model, *datas.back(), g.q);
  }
  std::size_t turn = 0;
  for (auto _ : bs) {
    benchmark::DoNotOptimize(crba(g.model, *datas[turn], g.q).data());
    if (++turn == datas.size()) turn = 0;
  }
  bs.SetLabel(kShapes[bs.range(0)]);
}

/// The first call on a Data whose memory is new to the process (range 2: 0 a new Data, 1 a copy of a Data that
/// has had its calls; its construction or copy not timed), then kWarmCalls calls on that Data, whose median
/// gives the counter `warm_us` and, over all the Data, `first_per_warm`. Every Data lives to the end of the
/// benchmark, so that none takes over the pages of an earlier one, which the kernel has faulted in (and may
/// have merged into huge pages) already.
void BM_CrbaFirstCall(benchmark::State& bs) {
  enum { kWarmCalls = 9 };
  typedef std::chrono::steady_clock Clock;
  const Generated& g = generated(int(bs.range(0)), int(bs.range(1)));
  Data warmed(g.model);
  for (int k = 0; k < 3; ++k) crba(g.model, warmed, g.q);
  std::vector<std::unique_ptr<Data>> kept;
  double first = 0, warm = 0;
  for (auto _ : bs) {
    kept.push_back(bs.range(2) ? std::make_unique<Data>(warmed) : std::make_unique<Data>(g.model));
    Data& data = *kept.back();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(crba(g.model, data, g.q).data());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    bs.SetIterationTime(seconds);
    first += seconds;
    double calls[kWarmCalls];
    for (double& call : calls) {
      const auto from = Clock::now();
      benchmark::DoNotOptimize(crba(g.model, data, g.q).data());
      call = std::chrono::duration<double>(Clock::now() - from).count();
    }
    std::nth_element(calls, calls + kWarmCalls / 2, calls + kWarmCalls);
    warm += calls[kWarmCalls / 2];
  }
  bs.counters["warm_us"] = 1e6 * warm / double(bs.iterations());
  bs.counters["first_per_warm"] = first / warm;
  bs.SetLabel(std::string(kShapes[bs.range(0)]) + (bs.range(2) ? ", copy" : ", new"));
}

/// The plain form of the mirror, for comparison: the strictly lower triangle of a column-major n x n matrix
/// copied from the upper one by 16 x 16 tiles, entry by entry.
void plainBlockedMirror(Eigen::MatrixXd& M) {
  const int n = int(M.rows()), B = 16;
  double* m = M.data();
  for (int c0 = 0; c0 < n; c0 += B)
    for (int r0 = c0; r0 < n; r0 += B)
      for (int c = c0; c < std::min(c0 + B, n); ++c)
        for (int r = std::max(r0, c + 1); r < std::min(r0 + B, n); ++r) m[c * n + r] = m[r * n + c];
}

/// What the module does after crba to return the whole matrix, on the matrix a call leaves (range 2: 0 the pass
/// that completes it, clearing what crba does not write, mirroring and copying into a new matrix; 2 the mirror
/// of the upper triangle alone, 4 the same mirror copying the matrix, as a model with mimic joints has it done),
/// and the plain forms they stand for (1: the whole matrix cleared; 3: the mirror by plainBlockedMirror, 16 x 16
/// tiles; 5: the copy alone, as one block).
void BM_WholeMatrixStep(benchmark::State& bs) {
  const Generated& g = generated(int(bs.range(0)), int(bs.range(1)));
  Data data(g.model);
  crba(g.model, data, g.q);
  Eigen::MatrixXd& M = data.M;
  Eigen::MatrixXd copy(M.rows(), M.cols());
  for (auto _ : bs) {
    switch (bs.range(2)) {
      case 0: internal::completeCrbaMatrix(g.model, data, copy.data()); break;
      case 1: std::memset(M.data(), 0, sizeof(double) * std::size_t(M.size())); break;
      case 2: internal::mirrorUpperIntoLower(M); break;
      case 3: plainBlockedMirror(M); break;
      case 4: internal::mirrorUpperIntoLower(M, copy.data()); break;
      default: std::copy(M.data(), M.data() + M.size(), copy.data());
    }
    benchmark::DoNotOptimize(M.data());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  const char* const steps[] = {"completed and copied", "whole matrix cleared", "mirror", "plain 16 x 16 mirror",
                               "mirror and copy", "copy alone"};
  bs.SetLabel(std::string(kShapes[bs.range(0)]) + ", " + steps[bs.range(2)]);
}

void shapesAndSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"shape", "nv", "datas"});
  const std::vector<std::pair<int, int>> cases = {{0, 210}, {0, 320}, {0, 418}, {1, 512},
                                                  {1, 800}, {2, 512}, {2, 800}};
  for (const auto& c : cases)
    for (const int datas : {1, 2, 4}) b->Args({c.first, c.second, datas});
}
/// The first call: chains from nv 32 and the large models, on a new Data and on a copy.
void firstCalls(benchmark::internal::Benchmark* b) {
  b->ArgNames({"shape", "nv", "copy"});
  const std::vector<std::pair<int, int>> cases = {{0, 32},  {0, 128}, {0, 210}, {0, 320}, {0, 418},
                                                  {1, 512}, {1, 800}, {2, 512}, {2, 800}};
  for (const auto& c : cases)
    for (const int copy : {0, 1}) b->Args({c.first, c.second, copy});
}
void wholeMatrixSteps(benchmark::internal::Benchmark* b) {
  b->ArgNames({"shape", "nv", "step"});
  for (const auto& c : std::vector<std::pair<int, int>>{{1, 512}, {1, 800}, {2, 512}, {2, 594}})
    for (int step = 0; step < 6; ++step) b->Args({c.first, c.second, step});
}
BENCHMARK(BM_CrbaInTurn)->Apply(shapesAndSizes);
BENCHMARK(BM_WholeMatrixStep)->Apply(wholeMatrixSteps);
BENCHMARK(BM_CrbaFirstCall)->Apply(firstCalls)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--no-huge-pages") == 0) {
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
