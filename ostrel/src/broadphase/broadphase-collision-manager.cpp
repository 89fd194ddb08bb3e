// The searches that every manager kind shares: managers against each other, one object, the whole set.
#include "ostrel/broadphase/broadphase-collision-manager.hpp"

#include <stdexcept>

namespace ostrel {

// Checks arguments and drives the collision and distance searches that managers have in common,
// leaving the search itself to collideObject, selfCollide, distanceObject and selfDistance. Each
// public search first throws on a null argument, then returns without searching if a manager
// involved is empty. A true result from collideObject or distanceObject means stop, and the loops
// over another manager's objects then end at once. Distance searches also pass a bound by
// reference, which starts at kNoDistanceBound and lives for one call.
void BroadPhaseCollisionManager::checkObject(const CollisionObject* obj) {
  if (obj == nullptr) throw std::invalid_argument("BroadPhaseCollisionManager: the collision object must not be None.");
}

void BroadPhaseCollisionManager::checkManager(const BroadPhaseCollisionManager* manager) {
  if (manager == nullptr) throw std::invalid_argument("BroadPhaseCollisionManager: the other manager must not be None.");
}

template <typename Callback>
void BroadPhaseCollisionManager::checkCallback(const Callback* callback) {
  if (callback == nullptr) throw std::invalid_argument("BroadPhaseCollisionManager: the callback must not be None.");
}

void BroadPhaseCollisionManager::registerObjects(const std::vector<CollisionObject*>& other_objs) {
  // The whole list is checked before the first registration, so a null anywhere in it throws with
  // the manager unchanged.
  for (CollisionObject* obj : other_objs) checkObject(obj);
  for (CollisionObject* obj : other_objs) registerObject(obj);
}

void BroadPhaseCollisionManager::update(const std::vector<CollisionObject*>& updated_objs) {
  for (CollisionObject* obj : updated_objs) checkObject(obj);
  for (CollisionObject* obj : updated_objs) update(obj);
}

std::vector<CollisionObject*> BroadPhaseCollisionManager::getObjects() const {
  std::vector<CollisionObject*> objs;
  getObjects(objs);
  return objs;
}

void BroadPhaseCollisionManager::collide(CollisionCallBackBase* callback) const {
  checkCallback(callback);
  if (empty()) return;
  selfCollide(callback);
}

void BroadPhaseCollisionManager::collide(CollisionObject* obj, CollisionCallBackBase* callback) const {
  checkObject(obj);
  checkCallback(callback);
  if (empty()) return;
  collideObject(obj, callback);
}

// The objects of the smaller manager (the other one on equal sizes) are searched in the larger one,
// through its own search, whatever its kind.
void BroadPhaseCollisionManager::collide(BroadPhaseCollisionManager* other_manager,
                                         CollisionCallBackBase* callback) const {
  checkManager(other_manager);
  checkCallback(callback);
  // A manager against itself becomes a self search, as the loop below would meet a pair from both
  // of its members.
  if (other_manager == this) return collide(callback);
  if (empty() || other_manager->empty()) return;
  const bool this_smaller = size() < other_manager->size();
  const BroadPhaseCollisionManager& searched = this_smaller ? *other_manager : *this;
  // With 3 objects here and 5 in the other manager, 3 searches run in the other. The list is a
  // separate vector, so the loop does not walk a manager's own storage.
  const std::vector<CollisionObject*> queries = this_smaller ? getObjects() : other_manager->getObjects();
  for (CollisionObject* obj : queries)
    if (searched.collideObject(obj, callback)) return;
}

void BroadPhaseCollisionManager::distance(DistanceCallBackBase* callback) const {
  checkCallback(callback);
  if (empty()) return;
  Scalar bound = kNoDistanceBound;
  selfDistance(callback, bound);
}

void BroadPhaseCollisionManager::distance(CollisionObject* obj, DistanceCallBackBase* callback) const {
  checkObject(obj);
  checkCallback(callback);
  if (empty()) return;
  Scalar bound = kNoDistanceBound;
  distanceObject(obj, callback, bound);
}

void BroadPhaseCollisionManager::distance(BroadPhaseCollisionManager* other_manager,
                                          DistanceCallBackBase* callback) const {
  checkManager(other_manager);
  checkCallback(callback);
  if (other_manager == this) return distance(callback);
  if (empty() || other_manager->empty()) return;
  const bool this_smaller = size() < other_manager->size();
  const BroadPhaseCollisionManager& searched = this_smaller ? *other_manager : *this;
  const std::vector<CollisionObject*> queries = this_smaller ? getObjects() : other_manager->getObjects();
  // One bound serves all the queries: once a search lowers it to 2, the searches for later objects
  // start from 2 instead of kNoDistanceBound.
  Scalar bound = kNoDistanceBound;
  for (CollisionObject* obj : queries)
    if (searched.distanceObject(obj, callback, bound)) return;
}

}  // namespace ostrel
