#pragma once
// Whole-model collision checks through a broad-phase manager over a geometry model: only the candidate
// pairs of the collision-library manager are tested, by a collision callback over the geometry model.

#include <Eigen/Core>
#include <stdexcept>

#include "ostrel/broadphase/broadphase-dynamic-aabb-tree.hpp"
#include "ostrel/broadphase/broadphase-interval-tree.hpp"
#include "ostrel/broadphase/broadphase-naive.hpp"
#include "ostrel/broadphase/broadphase-sap.hpp"
#include "ostrel/broadphase/broadphase-ssap.hpp"
#include "velkor/algorithm/geometry-callbacks.hpp"
#include "velkor/algorithm/broadphase-manager.hpp"
#include "velkor/algorithm/geometry.hpp"
#include "velkor/algorithm/tree-broadphase-manager.hpp"

namespace velkor {

namespace internal {

inline void checkCallbackOf(bool matches) {
  if (!matches)
    throw std::invalid_argument(
        "The following check on the input argument has failed: broadphase_manager.check(callback)");
}

template <typename Derived>
CollisionCallBackBase& requireCallback(CollisionCallBackBase* callback) {
  if (callback == nullptr) throw std::invalid_argument("computeCollisions needs a callback, not None.");
  return *callback;
}

}  // namespace internal

/// One pass of the manager with `callback` (made for the manager's geometry model and data; refused with
/// std::invalid_argument otherwise): the callback's init, the pass, its done. Returns callback->collision.
template <typename Manager>
bool computeCollisions(BroadPhaseManagerTpl<Manager>& manager, CollisionCallBackBase* callback) {
  CollisionCallBackBase& cb = internal::requireCallback<Manager>(callback);
  internal::checkCallbackOf(manager.check(cb));
  cb.init();
  manager.collide(&cb);
  cb.done();
  return cb.collision;
}

/// The pairs of objects of different joints, as one pass of the tree (init, pairs of per-joint managers,
/// done). Returns callback->collision.
template <typename Manager>
bool computeCollisions(TreeBroadPhaseManagerTpl<Manager>& manager, CollisionCallBackBase* callback) {
  CollisionCallBackBase& cb = internal::requireCallback<Manager>(callback);
  internal::checkCallbackOf(manager.check(cb));
  return manager.collide(&cb);
}

/// The same with a default callback over the manager's geometry model and data.
template <typename Derived>
bool computeCollisions(BroadPhaseManagerBase<Derived>& manager, const bool stopAtFirstCollision = false) {
  CollisionCallBackDefault callback(manager.getGeometryModel(), manager.getGeometryData(), stopAtFirstCollision);
  return computeCollisions(manager.derived(), &callback);
}

/// Forward kinematics at q, the geometry placements into the manager's geometry data, the manager's update,
/// then a pass with `callback` (checked against the manager before anything is computed).
template <typename Derived, typename ConfigVectorType>
bool computeCollisions(const ModelTpl<double, 0, JointCollectionDefaultTpl>& model,
                       DataTpl<double, 0, JointCollectionDefaultTpl>& data, BroadPhaseManagerBase<Derived>& manager,
                       CollisionCallBackBase* callback, const Eigen::MatrixBase<ConfigVectorType>& q) {
  CollisionCallBackBase& cb = internal::requireCallback<Derived>(callback);
  internal::checkCallbackOf(manager.derived().check(cb));
  updateGeometryPlacements(model, data, manager.getGeometryModel(), manager.getGeometryData(), q);
  manager.derived().update(false);
  return computeCollisions(manager.derived(), &cb);
}

/// The same with a default callback over the manager's geometry model and data.
template <typename Derived, typename ConfigVectorType>
bool computeCollisions(const ModelTpl<double, 0, JointCollectionDefaultTpl>& model,
                       DataTpl<double, 0, JointCollectionDefaultTpl>& data, BroadPhaseManagerBase<Derived>& manager,
                       const Eigen::MatrixBase<ConfigVectorType>& q, const bool stopAtFirstCollision = false) {
  CollisionCallBackDefault callback(manager.getGeometryModel(), manager.getGeometryData(), stopAtFirstCollision);
  return computeCollisions(model, data, manager, &callback, q);
}

#define VELKOR_BROADPHASE_KINDS(X)                   \
  X(ostrel::DynamicAABBTreeCollisionManager)         \
  X(ostrel::DynamicAABBTreeArrayCollisionManager)    \
  X(ostrel::SSaPCollisionManager)                    \
  X(ostrel::SaPCollisionManager)                     \
  X(ostrel::NaiveCollisionManager)                   \
  X(ostrel::IntervalTreeCollisionManager)

#define VELKOR_EXTERN_BROADPHASE(M)                 \
  extern template class BroadPhaseManagerTpl<M>;    \
  extern template class TreeBroadPhaseManagerTpl<M>;
VELKOR_BROADPHASE_KINDS(VELKOR_EXTERN_BROADPHASE)
#undef VELKOR_EXTERN_BROADPHASE

}  // namespace velkor
