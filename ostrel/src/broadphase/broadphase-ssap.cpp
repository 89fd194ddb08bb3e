// Simple sweep and prune along x.
#include "ostrel/broadphase/broadphase-ssap.hpp"

#include <algorithm>
#include <unordered_set>

#include "ostrel/broadphase/detail/candidates.hpp"

namespace ostrel {

namespace {

// Upper x bound of a box as a walk limit: NaN walks everything.
Scalar walkLimit(Scalar hi) { return hi == hi ? hi : std::numeric_limits<Scalar>::infinity(); }

}  // namespace

void SSaPCollisionManager::registerObject(CollisionObject* obj) {
  checkObject(obj);
  // A linear scan makes a second registration a no-op, so an object has at most one entry.
  for (const Entry& e : objs_)
    if (e.obj == obj) return;
  const Entry e = entry(obj);
  // Inserting at the upper bound keeps objs_ sorted by lower x bound, which the early exits of all
  // queries depend on.
  objs_.insert(std::upper_bound(objs_.begin(), objs_.end(), e), e);
}

void SSaPCollisionManager::unregisterObject(CollisionObject* obj) {
  objs_.erase(std::remove_if(objs_.begin(), objs_.end(), [obj](const Entry& e) { return e.obj == obj; }), objs_.end());
}

// The entry is searched by pointer because its position reflects the old key. It is then taken out
// and inserted anew, as changing the key in place would break the order; an unregistered object is
// ignored.
void SSaPCollisionManager::update(CollisionObject* obj) {
  checkObject(obj);
  auto it = std::find_if(objs_.begin(), objs_.end(), [obj](const Entry& e) { return e.obj == obj; });
  if (it == objs_.end()) return;
  objs_.erase(it);
  const Entry e = entry(obj);
  objs_.insert(std::upper_bound(objs_.begin(), objs_.end(), e), e);
}

void SSaPCollisionManager::update(const std::vector<CollisionObject*>& updated_objs) {
  for (CollisionObject* obj : updated_objs) checkObject(obj);
  // One update costs a linear search and a shift of entries, so a few are done singly, while a
  // larger batch rewrites its keys and sorts once.
  if (updated_objs.size() < 16) {
    for (CollisionObject* obj : updated_objs) update(obj);
    return;
  }
  // The set gives quick lookup and absorbs objects listed more than once; those that are not
  // registered match no entry.
  const std::unordered_set<CollisionObject*> moved(updated_objs.begin(), updated_objs.end());
  for (Entry& e : objs_)
    if (moved.count(e.obj)) e.lo = sortKey(e.obj->getAABB().min_[0]);
  std::stable_sort(objs_.begin(), objs_.end());
}

// Keys are copies of the boxes' lower bounds and go stale when objects move, so this rereads all
// of them before sorting.
void SSaPCollisionManager::sort() {
  for (Entry& e : objs_) e.lo = sortKey(e.obj->getAABB().min_[0]);
  std::stable_sort(objs_.begin(), objs_.end());
}

void SSaPCollisionManager::getObjects(std::vector<CollisionObject*>& objs) const {
  objs.clear();
  for (const Entry& e : objs_) objs.push_back(e.obj);
}

bool SSaPCollisionManager::collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const {
  const Scalar limit = walkLimit(obj->getAABB().max_[0]);
  for (const Entry& e : objs_) {
    // Entries are sorted, so no later one can reach back. With an upper bound of 5 and lower
    // bounds 1, 4, 5 and 7, the walk offers the first three and stops at 7. Entries that end
    // before the object starts are not skipped here, since the order says nothing about upper
    // bounds.
    if (e.lo > limit) break;
    if (e.obj != obj && detail::offerCollision(obj, e.obj, callback)) return true;
  }
  return false;
}

// A pair is met from its member with the smaller lower bound, walking forward while the other's lower
// bound has not passed the first's upper bound.
bool SSaPCollisionManager::selfCollide(CollisionCallBackBase* callback) const {
  for (std::size_t i = 0; i < objs_.size(); ++i) {
    const Scalar limit = walkLimit(objs_[i].obj->getAABB().max_[0]);
    for (std::size_t j = i + 1; j < objs_.size() && objs_[j].lo <= limit; ++j)
      if (detail::offerCollision(objs_[i].obj, objs_[j].obj, callback)) return true;
  }
  return false;
}

bool SSaPCollisionManager::distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const {
  const Scalar hi = walkLimit(obj->getAABB().max_[0]);
  for (const Entry& e : objs_) {
    // With an upper bound of 5 and a distance bound of 2, the walk ends at the first entry
    // starting at 7 or more. The bound is read afresh at each step, so a closer pair found on the
    // way shortens the rest of the walk.
    if (e.lo - hi >= bound) break;  // every later box starts at least this far away along x
    if (e.obj != obj && detail::offerDistance(obj, e.obj, callback, bound)) return true;
  }
  return false;
}

bool SSaPCollisionManager::selfDistance(DistanceCallBackBase* callback, Scalar& bound) const {
  for (std::size_t i = 0; i < objs_.size(); ++i) {
    const Scalar hi = walkLimit(objs_[i].obj->getAABB().max_[0]);
    // Only later entries are visited, which meets each pair once; the gap along x is a lower limit
    // on the distance between the boxes.
    for (std::size_t j = i + 1; j < objs_.size() && objs_[j].lo - hi < bound; ++j)
      if (detail::offerDistance(objs_[i].obj, objs_[j].obj, callback, bound)) return true;
  }
  return false;
}

}  // namespace ostrel
