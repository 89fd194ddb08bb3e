#include "velkor/algorithm/extras/huge-pages.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
#endif

namespace velkor {
namespace internal {

namespace {
std::atomic<std::size_t> requests{0};
#if defined(__linux__)
/// Whether the system lets a process have huge pages at all ("never" in the sysfs setting: not).
bool hugePagesAllowed() {
  static const bool allowed = [] {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return bool(std::getline(in, line)) && line.find("[never]") == std::string::npos;
  }();
  return allowed;
}
#endif
}  // namespace

void backWithHugePages(const std::vector<std::pair<std::uintptr_t, std::uintptr_t>>& ranges) {
#if defined(__linux__)
  enum { kShift = 21 };  // 2 MB pages
  thread_local std::vector<std::uintptr_t> pages;  // (no allocation per call)
  pages.clear();
  std::uintptr_t bytes = 0;
  for (const auto& r : ranges) {
    if (r.second <= r.first) continue;
    bytes += r.second - r.first;
    for (std::uintptr_t p = r.first >> kShift; p <= (r.second - 1) >> kShift; ++p) pages.push_back(p);
  }
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  if (pages.empty() || 4 * bytes < (std::uintptr_t(pages.size()) << kShift) || !hugePagesAllowed()) return;
  // Runs of consecutive pages, one call each. Best effort: on a kernel without the call, without a huge page
  // to spare, or for a page reaching past its mapping (the heap's ends), the pages stay as they are.
  for (std::size_t k = 0; k < pages.size();) {
    std::size_t e = k + 1;
    while (e < pages.size() && pages[e] == pages[e - 1] + 1) ++e;
    (void)madvise(reinterpret_cast<void*>(pages[k] << kShift), (e - k) << kShift, MADV_COLLAPSE);
    ++requests;
    k = e;
  }
#else
  (void)ranges;
#endif
}

std::size_t hugePageRequests() { return requests.load(); }

}  // namespace internal
}  // namespace velkor
