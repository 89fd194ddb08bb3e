// All pairs, box-tested.
#include "ostrel/broadphase/broadphase-naive.hpp"

#include <algorithm>

#include "ostrel/broadphase/detail/candidates.hpp"

namespace ostrel {

// Keeps a plain list of distinct objects and answers each search by walking it, with no structure
// to refresh when objects move. The searches hand pairs to offerCollision or offerDistance and
// return true as soon as one of these does, which ends the walk.
void NaiveCollisionManager::registerObject(CollisionObject* obj) {
  checkObject(obj);
  if (std::find(objs_.begin(), objs_.end(), obj) == objs_.end()) objs_.push_back(obj);
}

void NaiveCollisionManager::unregisterObject(CollisionObject* obj) {
  // An object that is not in the list, null included, leaves it unchanged.
  objs_.erase(std::remove(objs_.begin(), objs_.end(), obj), objs_.end());
}

bool NaiveCollisionManager::collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const {
  for (CollisionObject* other : objs_)
    if (other != obj && detail::offerCollision(obj, other, callback)) return true;
  return false;
}

bool NaiveCollisionManager::selfCollide(CollisionCallBackBase* callback) const {
  // Starting j after i offers each pair once and no object against itself: 4 objects give 6 pairs.
  for (std::size_t i = 0; i < objs_.size(); ++i)
    for (std::size_t j = i + 1; j < objs_.size(); ++j)
      if (detail::offerCollision(objs_[i], objs_[j], callback)) return true;
  return false;
}

bool NaiveCollisionManager::distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const {
  for (CollisionObject* other : objs_)
    if (other != obj && detail::offerDistance(obj, other, callback, bound)) return true;
  return false;
}

bool NaiveCollisionManager::selfDistance(DistanceCallBackBase* callback, Scalar& bound) const {
  // The same bound goes through all pairs, so a reduction made at one pair holds for those after
  // it.
  for (std::size_t i = 0; i < objs_.size(); ++i)
    for (std::size_t j = i + 1; j < objs_.size(); ++j)
      if (detail::offerDistance(objs_[i], objs_[j], callback, bound)) return true;
  return false;
}

}  // namespace ostrel
