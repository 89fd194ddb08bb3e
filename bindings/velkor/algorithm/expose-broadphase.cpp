// The broad phase over geometry models: callbacks, vectors, then both manager classes of every kind.
#include "bindings/velkor/algorithm/broadphase-registration.hpp"

namespace velkor {
namespace python {

void exposeBroadPhaseManagers() {
  exposeBroadPhaseCallbacks();
  exposeBroadPhaseVectors();
  exposeBroadPhaseAabbTrees();
  exposeBroadPhaseSweeps();
  exposeBroadPhaseNaiveInterval();
}

}  // namespace python
}  // namespace velkor
