#pragma once
// Members of the dynamic AABB tree managers (instantiated in src/broadphase).

#include <algorithm>

#include "ostrel/broadphase/broadphase-dynamic-aabb-tree.hpp"

namespace ostrel {
namespace detail {

template <typename Store>
TreeCollisionManager<Store>::TreeCollisionManager(const TreeCollisionManager& other)
    : BroadPhaseCollisionManager(other), objs_(other.objs_) {
  rebuild();
}

template <typename Store>
void TreeCollisionManager<Store>::rebuild() {
  std::vector<Handle> leaves;
  tree_.build(objs_, leaves);
  leaves_.clear();
  for (std::size_t i = 0; i < objs_.size(); ++i) leaves_[objs_[i]] = leaves[i];
}

template <typename Store>
void TreeCollisionManager<Store>::registerObject(CollisionObject* obj) {
  checkObject(obj);
  if (leaves_.count(obj)) return;
  leaves_[obj] = tree_.insert(obj);
  objs_.push_back(obj);
}

template <typename Store>
void TreeCollisionManager<Store>::unregisterObject(CollisionObject* obj) {
  auto it = leaves_.find(obj);
  if (it == leaves_.end()) return;
  tree_.remove(it->second);
  leaves_.erase(it);
  objs_.erase(std::find(objs_.begin(), objs_.end(), obj));
}

template <typename Store>
void TreeCollisionManager<Store>::update(CollisionObject* obj) {
  checkObject(obj);
  auto it = leaves_.find(obj);
  if (it != leaves_.end()) tree_.refit(it->second);
}

template <typename Store>
void TreeCollisionManager<Store>::update() {
  std::size_t moved = 0;
  for (const auto& leaf : leaves_) moved += tree_.refit(leaf.second);
  if (moved * 2 > objs_.size()) rebuild();
}

template <typename Store>
void TreeCollisionManager<Store>::clear() {
  objs_.clear();
  leaves_.clear();
  tree_.clear();
}

template <typename Store>
bool TreeCollisionManager<Store>::collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const {
  return tree_.query(obj->getAABB(), 0, [&](CollisionObject* other) {
    return other != obj && offerCollision(obj, other, callback);
  });
}

template <typename Store>
bool TreeCollisionManager<Store>::selfCollide(CollisionCallBackBase* callback) const {
  return tree_.selfPairs([&](CollisionObject* a, CollisionObject* b) { return offerCollision(a, b, callback); },
                         [] { return Scalar(0); });
}

template <typename Store>
bool TreeCollisionManager<Store>::distanceObject(CollisionObject* obj, DistanceCallBackBase* callback,
                                                 Scalar& bound) const {
  // The bound only drops during the walk: gather with the bound at the start, offer with the current one.
  std::vector<CollisionObject*> candidates;
  tree_.query(obj->getAABB(), bound, [&](CollisionObject* other) {
    if (other != obj) candidates.push_back(other);
    return false;
  });
  for (CollisionObject* other : candidates)
    if (offerDistance(obj, other, callback, bound)) return true;
  return false;
}

template <typename Store>
bool TreeCollisionManager<Store>::selfDistance(DistanceCallBackBase* callback, Scalar& bound) const {
  return tree_.selfPairs(
      [&](CollisionObject* a, CollisionObject* b) { return offerDistance(a, b, callback, bound); },
      [&] { return bound; });
}

}  // namespace detail
}  // namespace ostrel
