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

void SaPCollisionManager::addRecord(CollisionObject* obj) {
  std::uint32_t slot;
  if (free_slots_.empty()) {
    slot = static_cast<std::uint32_t>(records_.size());
    records_.emplace_back();
  } else {
    slot = free_slots_.back();
    free_slots_.pop_back();
  }
  records_[slot].obj = obj;
  slots_[obj] = slot;
  for (int axis = 0; axis < 3; ++axis) {
    axes_[axis].push_back(EndPoint{lowerKey(obj, axis), obj, slot, false});
    axes_[axis].push_back(EndPoint{upperKey(obj, axis), obj, slot, true});
  }
  objs_.push_back(obj);
  positions_valid_ = false;
}

void SaPCollisionManager::registerObjects(const std::vector<CollisionObject*>& other_objs) {
  for (CollisionObject* obj : other_objs) checkObject(obj);
  std::size_t added = 0;
  for (CollisionObject* obj : other_objs)
    if (!slots_.count(obj)) addRecord(obj), ++added;
  if (added > 0) rebuild();
}

void SaPCollisionManager::registerObject(CollisionObject* obj) {
  checkObject(obj);
  if (slots_.count(obj)) return;
  for (CollisionObject* other : objs_)
    if (obj->getAABB().overlap(other->getAABB())) pairs_.insert(ordered(obj, other));
  addRecord(obj);
  for (std::vector<EndPoint>& ends : axes_) {
    const EndPoint upper = ends.back();
    ends.pop_back();
    const EndPoint lower = ends.back();
    ends.pop_back();
    ends.insert(std::upper_bound(ends.begin(), ends.end(), lower), lower);
    ends.insert(std::upper_bound(ends.begin(), ends.end(), upper), upper);
  }
}

void SaPCollisionManager::unregisterObject(CollisionObject* obj) {
  auto slot = slots_.find(obj);
  if (slot == slots_.end()) return;
  records_[slot->second].obj = nullptr;
  free_slots_.push_back(slot->second);
  slots_.erase(slot);
  objs_.erase(std::find(objs_.begin(), objs_.end(), obj));
  for (std::vector<EndPoint>& ends : axes_)
    ends.erase(std::remove_if(ends.begin(), ends.end(), [obj](const EndPoint& e) { return e.obj == obj; }), ends.end());
  for (auto p = pairs_.begin(); p != pairs_.end();)
    p = (p->first == obj || p->second == obj) ? pairs_.erase(p) : std::next(p);
  positions_valid_ = false;
}

void SaPCollisionManager::findPositions() {
  for (int axis = 0; axis < 3; ++axis) {
    const std::vector<EndPoint>& ends = axes_[axis];
    for (std::uint32_t i = 0; i < ends.size(); ++i) records_[ends[i].slot].at[axis][ends[i].upper] = i;
  }
  positions_valid_ = true;
}

void SaPCollisionManager::passEvent(const EndPoint& moving, const EndPoint& passed) {
  if (passed.obj == moving.obj || moving.upper == passed.upper) return;
  // `moving` holds its new value and goes left when it now sorts first. A lower end going left past an
  // upper end, or an upper end going right past a lower end, may start an overlap (confirmed on the current
  // boxes); the other two crossings end one.
  const bool leftwards = moving < passed;
  const bool starts = leftwards != moving.upper;
  if (starts) {
    if (moving.obj->getAABB().overlap(passed.obj->getAABB())) pairs_.insert(ordered(moving.obj, passed.obj));
  } else {
    pairs_.erase(ordered(moving.obj, passed.obj));
  }
}

void SaPCollisionManager::settle(int axis, std::uint32_t at) {
  std::vector<EndPoint>& ends = axes_[axis];
  const EndPoint moving = ends[at];
  std::uint32_t i = at;
  while (i > 0 && moving < ends[i - 1]) {
    passEvent(moving, ends[i - 1]);
    ends[i] = ends[i - 1];
    records_[ends[i].slot].at[axis][ends[i].upper] = i;
    --i;
  }
  while (i + 1 < ends.size() && ends[i + 1] < moving) {
    passEvent(moving, ends[i + 1]);
    ends[i] = ends[i + 1];
    records_[ends[i].slot].at[axis][ends[i].upper] = i;
    ++i;
  }
  ends[i] = moving;
  records_[moving.slot].at[axis][moving.upper] = i;
}

void SaPCollisionManager::update(CollisionObject* obj) {
  checkObject(obj);
  auto slot = slots_.find(obj);
  if (slot == slots_.end()) return;
  if (!positions_valid_) findPositions();
  // Only this object's ends have new values: moving each to its place finds exactly its pairs that changed.
  Record& record = records_[slot->second];
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<EndPoint>& ends = axes_[axis];
    // The end that leads the motion goes first, so that the two never cross each other on the way.
    const Scalar lower = lowerKey(obj, axis), upper = upperKey(obj, axis);
    const bool rightwards = lower > ends[record.at[axis][0]].value;
    for (const bool is_upper : {rightwards, !rightwards}) {
      const std::uint32_t at = record.at[axis][is_upper];
      ends[at].value = is_upper ? upper : lower;
      settle(axis, at);
    }
  }
}

void SaPCollisionManager::update() {
  for (int axis = 0; axis < 3; ++axis) {
    refreshValues(axis);
    sortAxis(axis);
  }
  positions_valid_ = false;
}

void SaPCollisionManager::clear() {
  objs_.clear();
  for (std::vector<EndPoint>& ends : axes_) ends.clear();
  records_.clear();
  free_slots_.clear();
  slots_.clear();
  pairs_.clear();
  positions_valid_ = false;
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
      passEvent(moving, ends[j - 1]);
      ends[j] = ends[j - 1];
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
  positions_valid_ = false;
  // One sweep along x: a pair is found from the member whose lower end comes first, among the lower ends
  // that follow it up to its upper end.
  const std::vector<EndPoint>& ends = axes_[0];
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (ends[i].upper) continue;
    const Scalar hi = upperKey(ends[i].obj, 0);
    for (std::size_t j = i + 1; j < ends.size() && ends[j].value <= hi; ++j)
      if (!ends[j].upper && ends[i].obj->getAABB().overlap(ends[j].obj->getAABB()))
        pairs_.insert(ordered(ends[i].obj, ends[j].obj));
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
