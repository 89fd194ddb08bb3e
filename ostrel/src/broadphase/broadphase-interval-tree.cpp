// Interval-tree manager: the tree of x extents plus a short list of recent changes.
#include "ostrel/broadphase/broadphase-interval-tree.hpp"

#include <algorithm>

#include "ostrel/broadphase/detail/candidates.hpp"

namespace ostrel {

namespace {

// NaN ends reach everything, as the box tests treat them.
Scalar lowerEnd(const AABB& box) { return box.min_[0] == box.min_[0] ? box.min_[0] : -std::numeric_limits<Scalar>::infinity(); }
// Only NaN differs from itself, so the comparison is the NaN test: a box from 2 to NaN on x is
// filed as 2 to infinity.
Scalar upperEnd(const AABB& box) { return box.max_[0] == box.max_[0] ? box.max_[0] : std::numeric_limits<Scalar>::infinity(); }

bool contains(const std::vector<CollisionObject*>& objs, CollisionObject* obj) {
  return std::find(objs.begin(), objs.end(), obj) != objs.end();
}

}  // namespace

// Files the current x extent of every registered object and empties both change lists. The tree
// keeps these extents as they are now, so an object that moves later has to go through update to
// be found at its new place.
void IntervalTreeCollisionManager::rebuild() {
  std::vector<detail::IntervalTree::Interval> intervals;
  intervals.reserve(objs_.size());
  for (std::size_t i = 0; i < objs_.size(); ++i) {
    const AABB& box = objs_[i]->getAABB();
    intervals.push_back({lowerEnd(box), upperEnd(box), static_cast<std::uint32_t>(i)});
  }
  tree_.build(std::move(intervals));
  // A tag is an index into this copy, not into objs_, which shifts when an object is erased. The
  // copy must keep the order used for the tags until the next rebuild.
  in_tree_ = objs_;
  stale_.clear();
  pending_.clear();
}

void IntervalTreeCollisionManager::makePending(CollisionObject* obj) {
  if (!contains(pending_, obj)) pending_.push_back(obj);
  // Pending objects are tried one by one in each search, so their number is kept low. With 100
  // objects the 33rd pending one triggers a rebuild, with 1000 the 126th (126 * 8 = 1008).
  if (pending_.size() > 32 && pending_.size() * 8 > objs_.size()) rebuild();
}

void IntervalTreeCollisionManager::registerObject(CollisionObject* obj) {
  checkObject(obj);
  if (contains(objs_, obj)) return;
  objs_.push_back(obj);
  if (contains(in_tree_, obj)) stale_.insert(obj);  // registered, removed and registered again
  makePending(obj);
}

void IntervalTreeCollisionManager::unregisterObject(CollisionObject* obj) {
  auto it = std::find(objs_.begin(), objs_.end(), obj);
  if (it == objs_.end()) return;
  objs_.erase(it);
  pending_.erase(std::remove(pending_.begin(), pending_.end(), obj), pending_.end());
  // The tree still holds the old interval and in_tree_ the pointer. The stale mark makes searches
  // skip the entry before its box is read.
  stale_.insert(obj);
}

void IntervalTreeCollisionManager::update(CollisionObject* obj) {
  checkObject(obj);
  if (!contains(objs_, obj)) return;
  // The old interval must be hidden when the object goes to the pending list, or a search could
  // meet the object twice.
  stale_.insert(obj);
  makePending(obj);
}

void IntervalTreeCollisionManager::update(const std::vector<CollisionObject*>& updated_objs) {
  for (CollisionObject* obj : updated_objs) checkObject(obj);
  // A large batch goes straight to one rebuild, which reads every box anyway: with 2000 objects
  // that takes 63 entries (63 * 32 = 2016). Entries are counted as listed, including repeated or
  // unregistered ones.
  if (updated_objs.size() > 32 && updated_objs.size() * 32 > objs_.size()) {
    rebuild();
    return;
  }
  for (CollisionObject* obj : updated_objs) update(obj);
}

void IntervalTreeCollisionManager::clear() {
  objs_.clear();
  in_tree_.clear();
  stale_.clear();
  pending_.clear();
  tree_.clear();
}

// Replaces out with the tree objects whose x extent meets the box widened by margin on both sides,
// less the stale ones. Pending objects are not included, so callers add them.
void IntervalTreeCollisionManager::treeCandidates(const AABB& box, Scalar margin,
                                                  std::vector<CollisionObject*>& out) const {
  out.clear();
  tree_.query(lowerEnd(box) - margin, upperEnd(box) + margin, tags_);
  for (std::uint32_t tag : tags_) {
    CollisionObject* candidate = in_tree_[tag];
    if (stale_.empty() || !stale_.count(candidate)) out.push_back(candidate);
  }
}

bool IntervalTreeCollisionManager::collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const {
  std::vector<CollisionObject*> candidates;
  treeCandidates(obj->getAABB(), 0, candidates);
  candidates.insert(candidates.end(), pending_.begin(), pending_.end());
  for (CollisionObject* other : candidates)
    if (other != obj && detail::offerCollision(obj, other, callback)) return true;
  return false;
}

// Tree pairs are met from both members and offered from the lower address; a waiting object meets the
// whole tree and the waiting objects after it.
bool IntervalTreeCollisionManager::selfCollide(CollisionCallBackBase* callback) const {
  std::vector<CollisionObject*> candidates;
  // The stale test comes before getAABB, as an entry may belong to an object that has been
  // unregistered. The address test below also drops the object itself.
  for (CollisionObject* obj : in_tree_) {
    if (stale_.count(obj)) continue;
    treeCandidates(obj->getAABB(), 0, candidates);
    for (CollisionObject* other : candidates)
      if (obj < other && detail::offerCollision(obj, other, callback)) return true;
  }
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    treeCandidates(pending_[i]->getAABB(), 0, candidates);
    // No test against itself is needed: a pending object is either absent from the tree or stale
    // there, and the waiting part starts after it.
    candidates.insert(candidates.end(), pending_.begin() + i + 1, pending_.end());
    for (CollisionObject* other : candidates)
      if (detail::offerCollision(pending_[i], other, callback)) return true;
  }
  return false;
}

bool IntervalTreeCollisionManager::distanceObject(CollisionObject* obj, DistanceCallBackBase* callback,
                                                  Scalar& bound) const {
  std::vector<CollisionObject*> candidates;
  // The bound serves as the margin: for a box from 0 to 1 on x and a bound of 2.5, the tree is
  // asked for -2.5 to 3.5. The list is gathered once, so a bound that shrinks later only leaves
  // extra candidates.
  treeCandidates(obj->getAABB(), bound, candidates);
  candidates.insert(candidates.end(), pending_.begin(), pending_.end());
  for (CollisionObject* other : candidates)
    if (other != obj && detail::offerDistance(obj, other, callback, bound)) return true;
  return false;
}

bool IntervalTreeCollisionManager::selfDistance(DistanceCallBackBase* callback, Scalar& bound) const {
  std::vector<CollisionObject*> candidates;
  for (CollisionObject* obj : in_tree_) {
    if (stale_.count(obj)) continue;
    // The bound is read anew for each object, so a close pair found early narrows the searches
    // that follow.
    treeCandidates(obj->getAABB(), bound, candidates);
    for (CollisionObject* other : candidates)
      if (obj < other && detail::offerDistance(obj, other, callback, bound)) return true;
  }
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    treeCandidates(pending_[i]->getAABB(), bound, candidates);
    candidates.insert(candidates.end(), pending_.begin() + i + 1, pending_.end());
    for (CollisionObject* other : candidates)
      if (detail::offerDistance(pending_[i], other, callback, bound)) return true;
  }
  return false;
}

}  // namespace ostrel
