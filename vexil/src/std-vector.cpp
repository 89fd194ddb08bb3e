#include "vexil/std-vector.hpp"

namespace vexil {
namespace internal {

std::vector<void*>& pendingListWriteBacks() {
  static std::vector<void*> entries;
  return entries;
}

}  // namespace internal
}  // namespace vexil
