#pragma once
// Large workspaces on huge pages. The force sets of a model of a few hundred joints are as many matrices of
// 6 x nv, some 12 MB at nv 512, of which each step of a pass touches a few pages: on 4 KB pages they take far
// more translation entries than a core keeps, and under a hypervisor each miss walks two page tables. Backed
// by 2 MB pages, the whole set takes a few entries (the composite rigid-body passes on a chain of 512 joints
// then take some three quarters of the time, on a processor of AMD's family 23 under KVM).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velkor {
namespace internal {

/// Asks the kernel to back the 2 MB pages that the byte ranges [first, second) touch by huge pages now (a
/// synchronous collapse; the contents stay as they are). Those pages may hold other allocations of the
/// process too, which see no difference; so that they hold little else, nothing is asked when the ranges
/// fill less than a quarter of them. Asked at every call (the caller asks once for the same memory); a no-op
/// where the system has no such call or its administrator turned huge pages off.
void backWithHugePages(const std::vector<std::pair<std::uintptr_t, std::uintptr_t>>& ranges);

/// The number of requests that backWithHugePages made of the kernel in this process, one per run of
/// consecutive pages asked for.
std::size_t hugePageRequests();

}  // namespace internal
}  // namespace velkor
