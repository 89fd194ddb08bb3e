#pragma once
// Registration functions of the collision area of the dynamics module, called in order by the module body.

namespace velkor {
namespace python {

/// SE3 <-> Transform3s conversions and the binary buffers of the collision library's shapes, BVH models and
/// height fields.
void exposeCollisionTypeBuffers();
/// ComputeCollision, StdVec_ComputeCollision, ComputeDistance, StdVec_ComputeDistance, then the callbacks.
void exposeCollisionFunctors();
/// CollisionCallBackBase and CollisionCallBackDefault, over the collision module's callback class.
void exposeCollisionCallbacks();

}  // namespace python
}  // namespace velkor
