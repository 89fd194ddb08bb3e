// The broad-phase unit, in its registration order.
#include <boost/python.hpp>

#include "bindings/ostrel/fwd.hpp"

namespace ostrel {
namespace python {

void exposeBroadPhase() {
  exposeCollisionCallBackBase();
  exposeDistanceCallBackBase();
  exposeReadyMadeCallbacks();
  exposeBroadPhaseCollisionManager();
  exposeBroadPhaseManagers();
  exposeSpatialHashingCollisionManager();
}

}  // namespace python
}  // namespace ostrel
