#pragma once
// Members of the dynamic AABB tree managers (instantiated in src/broadphase).

#include <algorithm>

#include "ostrel/broadphase/broadphase-dynamic-aabb-tree.hpp"

namespace ostrel {
namespace detail {

template <typename Store>
TreeCollisionManager<Store>::TreeCollisionManager(const TreeCollisionManager& other)
    : BroadPhaseCollisionManager(other), objs_(other.objs_) {
  tree_.build(objs_, handles_);
  balanced_ = true;
  leaves_.reserve(objs_.size());
  for (std::size_t i = 0; i < objs_.size(); ++i) leaves_[objs_[i]] = handles_[i];
}

template <typename Store>
void TreeCollisionManager<Store>::rebuild() {
  tree_.rebuild(handles_);
  balanced_ = true;
}

template <typename Store>
std::size_t TreeCollisionManager<Store>::escapedLeaves() const {
  std::size_t escaped = 0;
  for (const Handle h : handles_) escaped += tree_.escaped(h);
  return escaped;
}

template <typename Store>
void TreeCollisionManager<Store>::setup() {
  if (!balanced_ || escapedLeaves() > 0) rebuild();
}

// A batch as large as the tree or larger costs less built at once than inserted one by one, and the
// build is balanced, so that the setup that usually follows has nothing left to do.
template <typename Store>
void TreeCollisionManager<Store>::registerObjects(const std::vector<CollisionObject*>& other_objs) {
  if (other_objs.size() < objs_.size() || other_objs.size() < 2) {
    BroadPhaseCollisionManager::registerObjects(other_objs);
    return;
  }
  for (CollisionObject* obj : other_objs) checkObject(obj);
  leaves_.reserve(objs_.size() + other_objs.size());
  objs_.reserve(objs_.size() + other_objs.size());
  handles_.reserve(objs_.size() + other_objs.size());
  for (CollisionObject* obj : other_objs) {
    if (leaves_.count(obj)) continue;
    const Handle leaf = tree_.makeLeaf(obj);
    leaves_.emplace(obj, leaf);
    objs_.push_back(obj);
    handles_.push_back(leaf);
  }
  rebuild();
}

template <typename Store>
void TreeCollisionManager<Store>::registerObject(CollisionObject* obj) {
  checkObject(obj);
  if (leaves_.count(obj)) return;
  const Handle leaf = tree_.insert(obj);
  leaves_.emplace(obj, leaf);
  objs_.push_back(obj);
  handles_.push_back(leaf);
  balanced_ = false;
}

template <typename Store>
void TreeCollisionManager<Store>::unregisterObject(CollisionObject* obj) {
  auto it = leaves_.find(obj);
  if (it == leaves_.end()) return;
  tree_.remove(it->second);
  balanced_ = false;
  const std::size_t at = std::find(objs_.begin(), objs_.end(), obj) - objs_.begin();
  leaves_.erase(it);
  objs_.erase(objs_.begin() + at);
  handles_.erase(handles_.begin() + at);
}

template <typename Store>
void TreeCollisionManager<Store>::update(CollisionObject* obj) {
  checkObject(obj);
  auto it = leaves_.find(obj);
  if (it != leaves_.end() && tree_.refit(it->second)) balanced_ = false;
}

// Counted first: when more than half the leaves must move, one balanced rebuild costs less than moving
// them one by one, and leaves a better tree.
template <typename Store>
void TreeCollisionManager<Store>::update() {
  const std::size_t escaped = escapedLeaves();
  if (escaped * 2 > objs_.size()) {
    rebuild();
  } else if (escaped > 0) {
    for (const Handle h : handles_) tree_.refit(h);
    balanced_ = false;
  }
}

template <typename Store>
void TreeCollisionManager<Store>::clear() {
  objs_.clear();
  handles_.clear();
  leaves_.clear();
  tree_.clear();
  balanced_ = false;
}

template <typename Store>
bool TreeCollisionManager<Store>::collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const {
  return tree_.query(obj->getAABB(), &DynamicAABBTree<Store>::touch, [&](CollisionObject* other) {
    return other != obj && offerCollision(obj, other, callback);
  });
}

template <typename Store>
bool TreeCollisionManager<Store>::selfCollide(CollisionCallBackBase* callback) const {
  return tree_.selfPairs([&](CollisionObject* a, CollisionObject* b) { return offerCollision(a, b, callback); },
                         &DynamicAABBTree<Store>::touch);
}

template <typename Store>
bool TreeCollisionManager<Store>::distanceObject(CollisionObject* obj, DistanceCallBackBase* callback,
                                                 Scalar& bound) const {
  // The bound only drops during the walk: gather with the bound at the start, offer with the current one.
  std::vector<CollisionObject*> candidates;
  const Scalar start = bound;
  tree_.query(obj->getAABB(), [start](const AABB& a, const AABB& b) { return a.distance(b) <= start; },
              [&](CollisionObject* other) {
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
      [&](const AABB& a, const AABB& b) { return a.distance(b) <= bound; });
}

}  // namespace detail
}  // namespace ostrel
