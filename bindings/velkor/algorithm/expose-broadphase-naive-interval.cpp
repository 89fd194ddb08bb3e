// Broad-phase manager classes over ostrel::NaiveCollisionManager and ostrel::IntervalTreeCollisionManager.
#include "bindings/velkor/algorithm/broadphase-registration.hpp"
#include "bindings/velkor/algorithm/broadphase-bindings.hpp"

namespace velkor {
namespace python {

void exposeBroadPhaseNaiveInterval() {
  broadphase::exposeBroadPhaseKind<ostrel::NaiveCollisionManager>();
  broadphase::exposeBroadPhaseKind<ostrel::IntervalTreeCollisionManager>();
}

}  // namespace python
}  // namespace velkor
