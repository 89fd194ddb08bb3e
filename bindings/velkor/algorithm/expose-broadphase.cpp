// The broad phase over geometry models: vectors, then both manager classes of every kind.
#include "bindings/velkor/algorithm/broadphase-registration.hpp"

namespace velkor {
namespace python {

void exposeBroadPhaseManagers() {
  exposeBroadPhaseVectors();
  exposeBroadPhaseAabbTrees();
  exposeBroadPhaseSweeps();
  exposeBroadPhaseNaiveInterval();
}

}  // namespace python
}  // namespace velkor
