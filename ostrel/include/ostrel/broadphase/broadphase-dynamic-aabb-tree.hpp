#pragma once
// Dynamic AABB tree managers: nodes allocated one by one, or held in one array.

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "ostrel/broadphase/broadphase-collision-manager.hpp"
#include "ostrel/broadphase/detail/dynamic-aabb-tree.hpp"

namespace ostrel {
namespace detail {

/// A manager over a dynamic tree of boxes (detail::DynamicAABBTree), for either node storage.
/// A registered object waits outside the tree until the next call that needs the tree (a search, an
/// update, setup, unregisterObject): then the waiting objects are placed at once, by one balanced build
/// over every object when they are at least as many as those in the tree, else each inserted where it
/// enlarges the tree least. So registering many objects one by one costs one build, not as many inserts.
/// `update` moves the leaves whose object left its grown box, or rebuilds the tree balanced when more
/// than half left theirs; `setup` rebuilds unless the tree is as a balanced build left it and every
/// object is still in its leaf's box. The searches are const, and several threads may search at once
/// (each with a callback of its own): the first of them places the waiting objects under a lock.
template <typename Store>
class TreeCollisionManager : public BroadPhaseCollisionManager {
 public:
  typedef typename Store::Handle Handle;

  TreeCollisionManager() : waiting_(false) {}
  /// A manager over the same objects with a tree of its own.
  TreeCollisionManager(const TreeCollisionManager& other);
  TreeCollisionManager& operator=(const TreeCollisionManager&) = delete;

  using BroadPhaseCollisionManager::update;
  using BroadPhaseCollisionManager::getObjects;
  using BroadPhaseCollisionManager::collide;
  using BroadPhaseCollisionManager::distance;

  void registerObjects(const std::vector<CollisionObject*>& other_objs) override;
  void registerObject(CollisionObject* obj) override;
  void unregisterObject(CollisionObject* obj) override;
  void setup() override;
  void update(CollisionObject* obj) override;
  void update() override;
  void clear() override;
  void getObjects(std::vector<CollisionObject*>& objs) const override { objs = objs_; }
  bool empty() const override { return objs_.empty(); }
  std::size_t size() const override { return objs_.size(); }

  bool collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const override;
  bool selfCollide(CollisionCallBackBase* callback) const override;
  bool distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const override;
  bool selfDistance(DistanceCallBackBase* callback, Scalar& bound) const override;

 private:
  /// Places the waiting leaves (see the class comment); does nothing when none waits.
  void place() const;
  /// A balanced build over every leaf, the waiting ones included.
  void rebuild() const;
  std::size_t escapedLeaves() const;

  std::vector<CollisionObject*> objs_;  // registration order
  std::vector<Handle> handles_;         // each object's leaf, in registration order
  std::unordered_map<CollisionObject*, Handle> leaves_;
  // What place() changes, also from a const search.
  mutable DynamicAABBTree<Store> tree_;
  mutable std::vector<Handle> unplaced_;  // leaves registered since the last placement, not in the tree
  mutable bool balanced_ = false;         // no leaf inserted, moved or removed since the last balanced build
  mutable std::atomic<bool> waiting_;     // whether unplaced_ holds a leaf
  mutable std::mutex placing_;
};

extern template class TreeCollisionManager<PointerNodeStore>;
extern template class TreeCollisionManager<ArrayNodeStore>;

}  // namespace detail

/// The dynamic AABB tree with nodes allocated one by one.
class DynamicAABBTreeCollisionManager : public detail::TreeCollisionManager<detail::PointerNodeStore> {};

/// The dynamic AABB tree with its nodes in one array (links are indices).
class DynamicAABBTreeArrayCollisionManager : public detail::TreeCollisionManager<detail::ArrayNodeStore> {};

}  // namespace ostrel
