#pragma once
// The interval-tree manager: boxes found through their x extents.

#include <unordered_set>

#include "ostrel/broadphase/broadphase-collision-manager.hpp"
#include "ostrel/broadphase/detail/interval-tree.hpp"

namespace ostrel {

/// The x extents of the boxes in a centred interval tree, rebuilt by `setup` and `update()`. Objects
/// registered or updated one by one since the last rebuild wait in a short list that searches walk, and
/// the tree entries they replace are skipped; the tree is rebuilt when that list grows long.
class IntervalTreeCollisionManager : public BroadPhaseCollisionManager {
 public:
  IntervalTreeCollisionManager() = default;
  IntervalTreeCollisionManager(const IntervalTreeCollisionManager& other) = default;

  using BroadPhaseCollisionManager::registerObjects;
  using BroadPhaseCollisionManager::getObjects;
  using BroadPhaseCollisionManager::collide;
  using BroadPhaseCollisionManager::distance;

  void registerObject(CollisionObject* obj) override;
  void unregisterObject(CollisionObject* obj) override;
  void setup() override { rebuild(); }
  /// A list longer than a thirty-second of the objects rebuilds the tree once: searches walk every waiting
  /// object, so many of them cost more than a rebuild.
  void update(const std::vector<CollisionObject*>& updated_objs) override;
  void update(CollisionObject* obj) override;
  void update() override { rebuild(); }
  void clear() override;
  void getObjects(std::vector<CollisionObject*>& objs) const override { objs = objs_; }
  bool empty() const override { return objs_.empty(); }
  std::size_t size() const override { return objs_.size(); }

  bool collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const override;
  bool selfCollide(CollisionCallBackBase* callback) const override;
  bool distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const override;
  bool selfDistance(DistanceCallBackBase* callback, Scalar& bound) const override;

 private:
  void rebuild();
  void makePending(CollisionObject* obj);
  /// The live tree entries meeting [lo − margin, hi + margin] of the box, in tree order.
  void treeCandidates(const AABB& box, Scalar margin, std::vector<CollisionObject*>& out) const;

  std::vector<CollisionObject*> objs_;     // registration order
  std::vector<CollisionObject*> in_tree_;  // tag → object at the last rebuild
  std::unordered_set<CollisionObject*> stale_;  // tree entries no longer valid
  std::vector<CollisionObject*> pending_;  // registered or moved since the last rebuild
  detail::IntervalTree tree_;
  mutable std::vector<std::uint32_t> tags_;  // query workspace
};

}  // namespace ostrel
