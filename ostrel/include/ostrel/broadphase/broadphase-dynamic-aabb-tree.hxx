#pragma once
// Members of the dynamic AABB tree managers (instantiated in src/broadphase).

#include <algorithm>

#include "ostrel/broadphase/broadphase-dynamic-aabb-tree.hpp"

namespace ostrel {
namespace detail {

template <typename Store>
TreeCollisionManager<Store>::TreeCollisionManager(const TreeCollisionManager& other)
    : BroadPhaseCollisionManager(other), objs_(other.objs_), waiting_(false) {
  tree_.build(objs_, handles_);
  balanced_ = true;
  leaves_.reserve(objs_.size());
  for (std::size_t i = 0; i < objs_.size(); ++i) leaves_[objs_[i]] = handles_[i];
}

// The placed leaves are those of handles_ not waiting in unplaced_.
template <typename Store>
void TreeCollisionManager<Store>::place() const {
  if (!waiting_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(placing_);
  if (unplaced_.empty()) return;  // placed by another search meanwhile
  if (unplaced_.size() * 2 >= handles_.size()) {
    rebuild();
    return;
  }
  for (const Handle h : unplaced_) tree_.place(h);
  balanced_ = false;
  unplaced_.clear();
  waiting_.store(false, std::memory_order_release);
}

template <typename Store>
void TreeCollisionManager<Store>::rebuild() const {
  tree_.rebuild(handles_);
  balanced_ = true;
  unplaced_.clear();
  waiting_.store(false, std::memory_order_release);
}

template <typename Store>
std::size_t TreeCollisionManager<Store>::escapedLeaves() const {
  std::size_t escaped = 0;
  for (const Handle h : handles_) escaped += tree_.escaped(h);
  return escaped;
}

template <typename Store>
void TreeCollisionManager<Store>::setup() {
  place();
  if (!balanced_ || escapedLeaves() > 0) rebuild();
}

// Room is made at once only for a list at least as long as what is registered, so that lists added one
// after the other still grow the storage geometrically.
template <typename Store>
void TreeCollisionManager<Store>::registerObjects(const std::vector<CollisionObject*>& other_objs) {
  for (CollisionObject* obj : other_objs) checkObject(obj);
  if (other_objs.size() >= objs_.size()) {
    const std::size_t n = objs_.size() + other_objs.size();
    leaves_.reserve(n);
    objs_.reserve(n);
    handles_.reserve(n);
    unplaced_.reserve(unplaced_.size() + other_objs.size());
  }
  for (CollisionObject* obj : other_objs) registerObject(obj);
}

template <typename Store>
void TreeCollisionManager<Store>::registerObject(CollisionObject* obj) {
  checkObject(obj);
  if (leaves_.count(obj)) return;
  const Handle leaf = tree_.makeLeaf(obj);
  leaves_.emplace(obj, leaf);
  objs_.push_back(obj);
  handles_.push_back(leaf);
  unplaced_.push_back(leaf);
  waiting_.store(true, std::memory_order_release);
}

template <typename Store>
void TreeCollisionManager<Store>::unregisterObject(CollisionObject* obj) {
  auto it = leaves_.find(obj);
  if (it == leaves_.end()) return;
  place();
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
  if (it == leaves_.end()) return;
  place();
  if (tree_.refit(it->second)) balanced_ = false;
}

// Counted first: when more than half the leaves must move, one balanced rebuild costs less than moving
// them one by one, and leaves a better tree.
template <typename Store>
void TreeCollisionManager<Store>::update() {
  place();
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
  unplaced_.clear();
  waiting_.store(false, std::memory_order_release);
  balanced_ = false;
}

template <typename Store>
bool TreeCollisionManager<Store>::collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const {
  place();
  return tree_.query(obj->getAABB(), &DynamicAABBTree<Store>::touch, [&](CollisionObject* other) {
    return other != obj && offerCollision(obj, other, callback);
  });
}

template <typename Store>
bool TreeCollisionManager<Store>::selfCollide(CollisionCallBackBase* callback) const {
  place();
  return tree_.selfPairs([&](CollisionObject* a, CollisionObject* b) { return offerCollision(a, b, callback); },
                         &DynamicAABBTree<Store>::touch);
}

template <typename Store>
bool TreeCollisionManager<Store>::distanceObject(CollisionObject* obj, DistanceCallBackBase* callback,
                                                 Scalar& bound) const {
  place();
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
  place();
  return tree_.selfPairs(
      [&](CollisionObject* a, CollisionObject* b) { return offerDistance(a, b, callback, bound); },
      [&](const AABB& a, const AABB& b) { return a.distance(b) <= bound; });
}

}  // namespace detail
}  // namespace ostrel
