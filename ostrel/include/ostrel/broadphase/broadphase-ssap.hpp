#pragma once
// Simple sweep and prune: the objects sorted along x.

#include "ostrel/broadphase/broadphase-collision-manager.hpp"

namespace ostrel {

/// The objects kept sorted by the lower x bound of their boxes; a search walks them until the lower
/// bounds pass the query's upper x bound. Registration inserts in place, `update` re-sorts.
class SSaPCollisionManager : public BroadPhaseCollisionManager {
 public:
  SSaPCollisionManager() = default;
  SSaPCollisionManager(const SSaPCollisionManager& other) = default;

  using BroadPhaseCollisionManager::registerObjects;
  using BroadPhaseCollisionManager::getObjects;
  using BroadPhaseCollisionManager::collide;
  using BroadPhaseCollisionManager::distance;

  void registerObject(CollisionObject* obj) override;
  void unregisterObject(CollisionObject* obj) override;
  void setup() override { sort(); }
  /// A long list is taken at once: its keys refreshed, then one sort (not one move in the array each).
  void update(const std::vector<CollisionObject*>& updated_objs) override;
  void update(CollisionObject* obj) override;
  void update() override { sort(); }
  void clear() override { objs_.clear(); }
  void getObjects(std::vector<CollisionObject*>& objs) const override;
  bool empty() const override { return objs_.empty(); }
  std::size_t size() const override { return objs_.size(); }

  bool collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const override;
  bool selfCollide(CollisionCallBackBase* callback) const override;
  bool distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const override;
  bool selfDistance(DistanceCallBackBase* callback, Scalar& bound) const override;

 private:
  struct Entry {
    Scalar lo;  // sort key of the box's lower x bound when last sorted
    CollisionObject* obj;
    bool operator<(const Entry& other) const { return lo < other.lo; }
  };
  static Entry entry(CollisionObject* obj) { return Entry{sortKey(obj->getAABB().min_[0]), obj}; }
  void sort();

  std::vector<Entry> objs_;  // by lower x bound
};

}  // namespace ostrel
