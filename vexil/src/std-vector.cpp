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

namespace {
std::uint64_t edits = 1;  // 0 is left to "never checked"
}  // namespace

std::uint64_t inPlaceEdits() { return edits; }
void noteInPlaceEdit() { ++edits; }

}  // namespace internal
}  // namespace vexil
