// Sweep and prune on three axes with incremental pair tracking.
#include "ostrel/broadphase/broadphase-sap.hpp"

#include <algorithm>

#include "ostrel/broadphase/detail/candidates.hpp"

namespace ostrel {

// A NaN bound makes the box reach everything on its axis, as the box tests treat it.
Scalar SaPCollisionManager::lowerKey(CollisionObject* obj, int axis) { return sortKey(obj->getAABB().min_[axis]); }
Scalar SaPCollisionManager::upperKey(CollisionObject* obj, int axis) {
  const Scalar v = obj->getAABB().max_[axis];
  return v == v ? v : std::numeric_limits<Scalar>::infinity();
}

void SaPCollisionManager::registerObject(CollisionObject* obj) {
  checkObject(obj);
  if (std::find(objs_.begin(), objs_.end(), obj) != objs_.end()) return;
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<EndPoint>& ends = axes_[axis];
    for (const EndPoint& e : {EndPoint{lowerKey(obj, axis), false, obj}, EndPoint{upperKey(obj, axis), true, obj}})
      ends.insert(std::upper_bound(ends.begin(), ends.end(), e), e);
  }
  for (CollisionObject* other : objs_)
    if (obj->getAABB().overlap(other->getAABB())) pairs_.insert(ordered(obj, other));
  objs_.push_back(obj);
}

void SaPCollisionManager::unregisterObject(CollisionObject* obj) {
  auto it = std::find(objs_.begin(), objs_.end(), obj);
  if (it == objs_.end()) return;
  objs_.erase(it);
  for (std::vector<EndPoint>& ends : axes_)
    ends.erase(std::remove_if(ends.begin(), ends.end(), [obj](const EndPoint& e) { return e.obj == obj; }), ends.end());
  for (auto p = pairs_.begin(); p != pairs_.end();)
    p = (p->first == obj || p->second == obj) ? pairs_.erase(p) : std::next(p);
}

void SaPCollisionManager::update(CollisionObject* obj) {
  checkObject(obj);
  if (std::find(objs_.begin(), objs_.end(), obj) == objs_.end()) return;
  // Only this object's ends have new values; re-sorting finds exactly its pairs that changed.
  for (int axis = 0; axis < 3; ++axis) {
    for (EndPoint& e : axes_[axis])
      if (e.obj == obj) e.value = e.upper ? upperKey(obj, axis) : lowerKey(obj, axis);
    sortAxis(axis);
  }
}

void SaPCollisionManager::update() {
  for (int axis = 0; axis < 3; ++axis) {
    refreshValues(axis);
    sortAxis(axis);
  }
}

void SaPCollisionManager::clear() {
  objs_.clear();
  for (std::vector<EndPoint>& ends : axes_) ends.clear();
  pairs_.clear();
}

void SaPCollisionManager::refreshValues(int axis) {
  for (EndPoint& e : axes_[axis]) e.value = e.upper ? upperKey(e.obj, axis) : lowerKey(e.obj, axis);
}

// Insertion sort; each swap of a lower end past an upper end (or back) is where the two boxes start or
// stop overlapping along this axis. Overlaps are confirmed on the current boxes.
void SaPCollisionManager::sortAxis(int axis) {
  std::vector<EndPoint>& ends = axes_[axis];
  for (std::size_t i = 1; i < ends.size(); ++i) {
    const EndPoint moving = ends[i];
    std::size_t j = i;
    for (; j > 0 && moving < ends[j - 1]; --j) {
      const EndPoint& passed = ends[j - 1];
      if (passed.obj != moving.obj) {
        if (!moving.upper && passed.upper) {
          if (moving.obj->getAABB().overlap(passed.obj->getAABB())) pairs_.insert(ordered(moving.obj, passed.obj));
        } else if (moving.upper && !passed.upper) {
          pairs_.erase(ordered(moving.obj, passed.obj));
        }
      }
      ends[j] = passed;
    }
    ends[j] = moving;
  }
}

void SaPCollisionManager::rebuild() {
  pairs_.clear();
  for (int axis = 0; axis < 3; ++axis) {
    refreshValues(axis);
    std::stable_sort(axes_[axis].begin(), axes_[axis].end());
  }
  // One sweep along x: the boxes open at each lower end are its candidates.
  std::vector<CollisionObject*> open;
  for (const EndPoint& e : axes_[0]) {
    if (e.upper) {
      auto it = std::find(open.begin(), open.end(), e.obj);
      if (it != open.end()) open.erase(it);  // an empty box has its upper end first
      continue;
    }
    for (CollisionObject* other : open)
      if (e.obj->getAABB().overlap(other->getAABB())) pairs_.insert(ordered(e.obj, other));
    open.push_back(e.obj);
  }
}

bool SaPCollisionManager::collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const {
  const Scalar limit = upperKey(obj, 0);
  for (const EndPoint& e : axes_[0]) {
    if (e.value > limit) break;
    if (!e.upper && e.obj != obj && detail::offerCollision(obj, e.obj, callback)) return true;
  }
  return false;
}

bool SaPCollisionManager::selfCollide(CollisionCallBackBase* callback) const {
  // The callback may be user code: walk a copy, so that nothing it does invalidates the walk.
  const std::vector<std::pair<CollisionObject*, CollisionObject*>> pairs(pairs_.begin(), pairs_.end());
  for (const auto& p : pairs)
    if ((*callback)(p.first, p.second)) return true;
  return false;
}

bool SaPCollisionManager::distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const {
  const Scalar hi = upperKey(obj, 0);
  for (const EndPoint& e : axes_[0]) {
    if (e.value - hi >= bound) break;
    if (!e.upper && e.obj != obj && detail::offerDistance(obj, e.obj, callback, bound)) return true;
  }
  return false;
}

bool SaPCollisionManager::selfDistance(DistanceCallBackBase* callback, Scalar& bound) const {
  // Along x, a pair is met from the member whose lower end comes first.
  const std::vector<EndPoint>& ends = axes_[0];
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (ends[i].upper) continue;
    const Scalar hi = upperKey(ends[i].obj, 0);
    for (std::size_t j = i + 1; j < ends.size() && ends[j].value - hi < bound; ++j)
      if (!ends[j].upper && detail::offerDistance(ends[i].obj, ends[j].obj, callback, bound)) return true;
  }
  return false;
}

}  // namespace ostrel
