// Broad-phase manager classes over ostrel::DynamicAABBTreeCollisionManager and ostrel::DynamicAABBTreeArrayCollisionManager.
#include "bindings/velkor/algorithm/broadphase-registration.hpp"
#include "bindings/velkor/algorithm/broadphase-bindings.hpp"

namespace velkor {
namespace python {

void exposeBroadPhaseAabbTrees() {
  broadphase::exposeBroadPhaseKind<ostrel::DynamicAABBTreeCollisionManager>();
  broadphase::exposeBroadPhaseKind<ostrel::DynamicAABBTreeArrayCollisionManager>();
}

}  // namespace python
}  // namespace velkor
