#include "vexil/std-vector.hpp"

namespace vexil {
namespace internal {

std::unordered_map<const void*, std::vector<void*>>& elementViewRegistry() {
  static std::unordered_map<const void*, std::vector<void*>> views;
  return views;
}

std::vector<void*>& pendingListWriteBacks() {
  static std::vector<void*> entries;
  return entries;
}

}  // namespace internal
}  // namespace vexil
