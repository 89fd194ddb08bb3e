#pragma once
// The size of the processor's last-level cache, for the passes that pick between plain stores and stores past
// the caches by the size of what they write.

#include <cstddef>

namespace velkor {
namespace internal {

/// The largest cache of the first processor, in bytes, as the system describes it (on Linux, the sysfs cache
/// entries of cpu0, which hold under a hypervisor where the processor's own report may not), read once; 0
/// when unknown.
std::size_t lastLevelCacheBytes();

}  // namespace internal
}  // namespace velkor
