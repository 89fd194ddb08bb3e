/*
 * Keeps a plain list of object pointers and nothing computed from their boxes, so registration,
 * removal and clearing touch only that list, and moved objects leave nothing here to bring up to
 * date.
 */
#pragma once
// The manager that tests every pair.

#include "ostrel/broadphase/broadphase-collision-manager.hpp"

namespace ostrel {

/// Every pair of registered objects is box-tested: no structure, the reference of the other kinds.
class NaiveCollisionManager : public BroadPhaseCollisionManager {
 public:
  NaiveCollisionManager() = default;
  // Copies the pointers, not the objects: both managers then refer to the same objects, each
  // through its own list.
  NaiveCollisionManager(const NaiveCollisionManager& other) = default;

  using BroadPhaseCollisionManager::registerObjects;
  using BroadPhaseCollisionManager::update;
  using BroadPhaseCollisionManager::getObjects;
  using BroadPhaseCollisionManager::collide;
  using BroadPhaseCollisionManager::distance;

  void registerObject(CollisionObject* obj) override;
  void unregisterObject(CollisionObject* obj) override;
  void setup() override {}
  // Only the argument check is left to do, since a moved object keeps its entry.
  void update(CollisionObject* obj) override { checkObject(obj); }
  void update() override {}
  void clear() override { objs_.clear(); }
  // Replaces what the caller's vector held instead of appending to it.
  void getObjects(std::vector<CollisionObject*>& objs) const override { objs = objs_; }
  bool empty() const override { return objs_.empty(); }
  std::size_t size() const override { return objs_.size(); }

  bool collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const override;
  bool selfCollide(CollisionCallBackBase* callback) const override;
  bool distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const override;
  bool selfDistance(DistanceCallBackBase* callback, Scalar& bound) const override;

 private:
  // Raw pointers: clearing the list destroys no object.
  std::vector<CollisionObject*> objs_;  // registration order, each object once
};

}  // namespace ostrel
