// Broad-phase manager classes over ostrel::SSaPCollisionManager and ostrel::SaPCollisionManager.
#include "bindings/velkor/algorithm/broadphase-registration.hpp"
#include "bindings/velkor/algorithm/broadphase-bindings.hpp"

namespace velkor {
namespace python {

void exposeBroadPhaseSweeps() {
  broadphase::exposeBroadPhaseKind<ostrel::SSaPCollisionManager>();
  broadphase::exposeBroadPhaseKind<ostrel::SaPCollisionManager>();
}

}  // namespace python
}  // namespace velkor
