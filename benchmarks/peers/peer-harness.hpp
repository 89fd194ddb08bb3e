#pragma once
// Side-by-side timing for the comparison benchmarks: ours and theirs called in turns on the same input,
// the order swapped every round, so that the machine's drifts (other jobs, frequency) fall on both alike.
// Pinning is the caller's (`make bench-peers` runs every program under taskset).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace peers {

/// Median time of each side and the median of the per-round ratios (ours / theirs: below 1 is faster).
struct Comparison {
  double ours_us, theirs_us, ratio;
};

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F>
double timeUs(F& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

/// Runs `rounds` rounds; round r calls prepare(r) untimed, then ours(r) and theirs(r), timed one after the
/// other (theirs first in odd rounds), then check(r) untimed, which compares the two answers of the round.
/// `prepare` sets up what both sides are given for that round.
template <typename Prepare, typename Ours, typename Theirs, typename Check>
Comparison compare(int rounds, Prepare prepare, Ours ours, Theirs theirs, Check check) {
  std::vector<double> t_ours, t_theirs, ratios;
  for (int r = 0; r < rounds; ++r) {
    prepare(r);
    auto run_ours = [&] { ours(r); };
    auto run_theirs = [&] { theirs(r); };
    double a, b;
    if (r % 2 == 0) {
      a = timeUs(run_ours);
      b = timeUs(run_theirs);
    } else {
      b = timeUs(run_theirs);
      a = timeUs(run_ours);
    }
    check(r);
    t_ours.push_back(a);
    t_theirs.push_back(b);
    ratios.push_back(a / b);
  }
  return Comparison{median(t_ours), median(t_theirs), median(ratios)};
}

/// Stops the program when two answers differ: times are only compared between equal answers.
inline void agree(bool same, const std::string& what) {
  if (same) return;
  std::fprintf(stderr, "peer benchmark: the answers differ: %s\n", what.c_str());
  std::exit(1);
}

/// A Markdown table, printed row by row as the figures come.
class Table {
 public:
  Table(const std::string& title, const std::string& theirs_name) {
    std::printf("\n%s\n\n| case | ours (µs) | %s (µs) | ours / theirs |\n|---|---|---|---|\n", title.c_str(),
                theirs_name.c_str());
  }
  void row(const std::string& name, const Comparison& c) const {
    std::printf("| %s | %.1f | %.1f | %.2f |\n", name.c_str(), c.ours_us, c.theirs_us, c.ratio);
    std::fflush(stdout);
  }
};

}  // namespace peers
