// Spatial-hashing manager.
#include "ostrel/broadphase/broadphase-spatial-hash.hpp"

#include <algorithm>

namespace ostrel {

namespace {

// Removes every occurrence, because an object registered twice appears twice in the registered
// list; an absent object leaves the list as it was.
void eraseAll(std::vector<CollisionObject*>& objs, CollisionObject* obj) {
  objs.erase(std::remove(objs.begin(), objs.end(), obj), objs.end());
}

bool contains(const std::vector<CollisionObject*>& objs, const CollisionObject* obj) {
  return std::find(objs.begin(), objs.end(), obj) != objs.end();
}

/// Switches the tested-pair record on for one pass, and off again however the pass ends.
struct TestedSetScope {
  std::set<std::pair<CollisionObject*, CollisionObject*>>& set;
  bool& enabled;
  TestedSetScope(std::set<std::pair<CollisionObject*, CollisionObject*>>& s, bool& e) : set(s), enabled(e) {
    // Pairs left from an earlier pass would make distancePass skip them as already tested, so the
    // record starts empty.
    set.clear();
    enabled = true;
  }
  ~TestedSetScope() {
    enabled = false;
    set.clear();
  }
};

}  // namespace

// Members are initialised in the order of their declaration and table_ is built from scene_box_,
// so scene_box_ has to be declared ahead of table_.
SpatialHashingCollisionManager::SpatialHashingCollisionManager(Scalar cell_size, const Vec3s& scene_min,
                                                               const Vec3s& scene_max, unsigned int default_table_size)
    : scene_box_(scene_min, scene_max), cell_size_(cell_size), table_(scene_box_, cell_size, default_table_size) {}

// Answers from the last filing by a linear search; an object that has moved since then keeps its
// old status until it is updated.
bool SpatialHashingCollisionManager::isPartiallyInside(const CollisionObject* obj) const {
  return contains(partially_inside_objects_, obj);
}
bool SpatialHashingCollisionManager::isOutside(const CollisionObject* obj) const { return contains(outside_objects_, obj); }

// Files the object under the cells of the part of `box` inside the scene, and in the list its box names.
void SpatialHashingCollisionManager::file(CollisionObject* obj, const AABB& box) {
  AABB part;
  // The overlap is written to part, and only that is hashed. With a scene of 0..10 along x, a box
  // of 8..12 is filed under the cells of 8..10 and also listed as partially inside, while a box of
  // 12..14 goes to the outside list alone.
  if (scene_box_.overlap(box, part)) {
    if (!scene_box_.contain(box)) partially_inside_objects_.push_back(obj);
    table_.insert(part, obj);
  } else {
    outside_objects_.push_back(obj);
  }
  // unfile needs this exact box later to find the same cells again, since the object's own box may
  // have changed by then.
  object_boxes_[obj] = box;
}

// The box must be the one recorded at filing, not the current one: a moved object would otherwise
// stay behind in its old cells. Both lists are swept without asking which of them held the object.
void SpatialHashingCollisionManager::unfile(CollisionObject* obj, const AABB& box) {
  AABB part;
  if (scene_box_.overlap(box, part)) table_.remove(part, obj);
  eraseAll(partially_inside_objects_, obj);
  eraseAll(outside_objects_, obj);
}

void SpatialHashingCollisionManager::registerObject(CollisionObject* obj) {
  checkObject(obj);
  // An object already known is refiled at its present box instead of being filed a second time, so
  // one unfile is enough to take it out.
  if (object_boxes_.count(obj))
    update(obj);
  else
    file(obj, obj->getAABB());
  registered_objects_.push_back(obj);
}

void SpatialHashingCollisionManager::unregisterObject(CollisionObject* obj) {
  auto recorded = object_boxes_.find(obj);
  if (recorded == object_boxes_.end()) return;
  eraseAll(registered_objects_, obj);
  // The recorded box is read through the iterator, so the map entry can be erased only after this
  // call.
  unfile(obj, recorded->second);
  object_boxes_.erase(recorded);
}

void SpatialHashingCollisionManager::update(CollisionObject* obj) {
  checkObject(obj);
  auto recorded = object_boxes_.find(obj);
  if (recorded == object_boxes_.end()) return;  // not registered
  // The old box must be taken out before file overwrites the record with the new one.
  unfile(obj, recorded->second);
  file(obj, obj->getAABB());
}

// Refiles everything from the current boxes. The table and lists are emptied whole, so the old
// boxes are not needed to find the old cells.
void SpatialHashingCollisionManager::update() {
  table_.clear();
  partially_inside_objects_.clear();
  outside_objects_.clear();
  object_boxes_.clear();
  // The emptied map doubles as a visited set: an object listed twice is filed at its first
  // occurrence and skipped at the next.
  for (CollisionObject* obj : registered_objects_)
    if (!object_boxes_.count(obj)) file(obj, obj->getAABB());
}

void SpatialHashingCollisionManager::clear() {
  registered_objects_.clear();
  partially_inside_objects_.clear();
  outside_objects_.clear();
  table_.clear();
  object_boxes_.clear();
}

std::vector<CollisionObject*> SpatialHashingCollisionManager::collisionCandidates(const AABB& box) const {
  AABB part;
  std::vector<CollisionObject*> candidates;
  // Three axis-aligned boxes that overlap pairwise share a common point. Two objects that both
  // reach into the scene and overlap each other therefore also overlap within it, and the cells of
  // the inside part are enough to find one from the other.
  if (scene_box_.overlap(box, part)) {
    candidates = table_.query(part);
    // A box wholly inside the scene cannot meet an object wholly outside it, so the outside list
    // is added only when the box reaches out.
    if (!scene_box_.contain(box)) candidates.insert(candidates.end(), outside_objects_.begin(), outside_objects_.end());
  } else {
    // A box outside the scene has no cells to look up; it can only meet objects that are at least
    // partly outside themselves.
    candidates = partially_inside_objects_;
    candidates.insert(candidates.end(), outside_objects_.begin(), outside_objects_.end());
  }
  return candidates;
}

bool SpatialHashingCollisionManager::collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const {
  for (CollisionObject* other : collisionCandidates(obj->getAABB()))
    if (other != obj && (*callback)(obj, other)) return true;
  return false;
}

// Each overlapping pair turns up from both of its members, and the pointer comparison lets it
// through from the one with the lower address only. This relies on collisionCandidates being
// symmetric for overlapping boxes.
bool SpatialHashingCollisionManager::selfCollide(CollisionCallBackBase* callback) const {
  for (CollisionObject* obj : registered_objects_)
    for (CollisionObject* other : collisionCandidates(obj->getAABB()))
      if (other > obj && (*callback)(obj, other)) return true;
  return false;
}

bool SpatialHashingCollisionManager::distancePass(CollisionObject* obj, const std::vector<CollisionObject*>& candidates,
                                                  DistanceCallBackBase* callback, Scalar& bound) const {
  for (CollisionObject* other : candidates) {
    if (other == obj) continue;
    if (enable_tested_set_ && inTestedSet(obj, other)) continue;
    // The box distance is a cheap lower limit on the distance of the contents, so the callback is
    // spared for pairs that cannot improve the bound.
    if (bound > obj->getAABB().distance(other->getAABB()) && (*callback)(obj, other, bound)) return true;
    // Pairs rejected by the box test are recorded too: the bound is expected only to fall, so they
    // would be rejected again.
    if (enable_tested_set_) insertTestedSet(obj, other);
  }
  return false;
}

// The search box starts at the object's box grown by the bound (when there is one) and widens until the
// bound drops; the box of the new bound is then searched once more. Widening doubles the box (an axis
// of zero extent first grows by one cell), and the search ends once a box covering the whole scene has
// been searched together with the outside list: every registered object was then a candidate.
bool SpatialHashingCollisionManager::distanceObject(CollisionObject* obj, DistanceCallBackBase* callback,
                                                    Scalar& bound) const {
  const AABB& box = obj->getAABB();
  // A box with an infinite or NaN corner cannot be grown step by step, so all registered objects
  // are tried instead.
  if (!box.min_.allFinite() || !box.max_.allFinite()) return distancePass(obj, registered_objects_, callback, bound);

  AABB search = box;
  if (bound < kNoDistanceBound) search.expand(Vec3s::Constant(bound));
  bool shrunk = false;
  for (;;) {
    const Scalar start_bound = bound;
    bool covered_all = false;
    AABB part;
    if (scene_box_.overlap(search, part)) {
      if (distancePass(obj, table_.query(part), callback, bound)) return true;
      const bool reaches_out = !scene_box_.contain(search);
      if (reaches_out && distancePass(obj, outside_objects_, callback, bound)) return true;
      // A search box equal to the scene covers all cells but does not reach out, so objects on the
      // outside list would still be untested; the search then goes on unless that list is empty.
      covered_all = search.contain(scene_box_) && (reaches_out || outside_objects_.empty());
    } else {
      if (distancePass(obj, partially_inside_objects_, callback, bound)) return true;
      if (distancePass(obj, outside_objects_, callback, bound)) return true;
    }
    // With a bound given at the start, or after the search with the lowered bound, the box already
    // reached everything nearer than that bound, so one pass settles it.
    if (start_bound < kNoDistanceBound || shrunk) return false;
    if (bound < start_bound) {
      shrunk = true;
      // The object that lowered the bound need not be the nearest: another may lie within the new
      // bound but beyond the box just searched.
      search = AABB(box, Vec3s::Constant(bound));
      continue;
    }
    if (covered_all) return false;
    if (search == box) {
      // Adding half the extent on both sides doubles the box: 2..4 becomes 1..5. A flat axis has
      // no half extent to add and would never grow, hence the cell size there.
      const Vec3s half = (box.max_ - box.min_) * 0.5;
      search.expand(Vec3s((half.array() > 0).select(half, Vec3s::Constant(cell_size_))));
    } else {
      search.expand(AABB(search), 2.0);
    }
  }
}

bool SpatialHashingCollisionManager::selfDistance(DistanceCallBackBase* callback, Scalar& bound) const {
  // The record is shared state of the manager, written even though this method is const, so two
  // such passes must not run on one manager at the same time. It keeps a pair from being tested
  // again from its other member or in a wider search.
  TestedSetScope scope(tested_set_, enable_tested_set_);
  for (CollisionObject* obj : registered_objects_)
    if (distanceObject(obj, callback, bound)) return true;
  return false;
}

}  // namespace ostrel
