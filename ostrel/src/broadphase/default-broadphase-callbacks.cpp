// The ready-made broad-phase callbacks.
#include "ostrel/broadphase/default-broadphase-callbacks.hpp"

#include <algorithm>
#include <stdexcept>

#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"

namespace ostrel {

namespace {

// Throws before any result is touched.
void checkPair(const CollisionObject* o1, const CollisionObject* o2) {
  if (o1 == nullptr || o2 == nullptr) throw std::invalid_argument("Broad-phase callback: a collision object is None.");
}

}  // namespace

bool CollisionCallBackDefault::collide(CollisionObject* o1, CollisionObject* o2) {
  checkPair(o1, o2);
  // Once set, done makes every later call return true without testing, and nothing here clears it,
  // so data has to be reset before it serves another query.
  if (data.done) return true;
  ostrel::collide(o1, o2, data.request, data.result);
  if (data.request.isSatisfied(data.result)) data.done = true;
  return data.done;
}

bool DistanceCallBackDefault::distance(CollisionObject* o1, CollisionObject* o2, Scalar& dist) {
  checkPair(o1, o2);
  if (data.done) {
    // The caller still gets the best distance found, although this pair is not computed.
    dist = data.result.min_distance;
    return true;
  }
  // A fresh result per pair keeps this computation apart from the accumulated one, into which it
  // is then merged.
  DistanceResult pair;
  ostrel::distance(o1, o2, data.request, pair);
  data.result.update(pair);
  // The bound never rises: a smaller incoming value is kept even if no pair has come that close.
  // Touching or penetrating pairs bring it to zero or below and end the search.
  dist = std::min(dist, data.result.min_distance);
  if (dist <= 0) data.done = true;
  return data.done;
}

CollisionCallBackCollect::CollisionCallBackCollect(std::size_t max_size) : max_size_(max_size) {
  // The reservation is capped so that a huge limit, meaning practically no limit, does not
  // allocate memory up front.
  collision_pairs_.reserve(std::min<std::size_t>(max_size, 1024));
}

bool CollisionCallBackCollect::collide(CollisionObject* o1, CollisionObject* o2) {
  checkPair(o1, o2);
  // With a limit of 0 this stops at the first pair and collects nothing.
  if (collision_pairs_.size() >= max_size_) return true;
  CollisionRequest request;
  CollisionResult result;
  if (ostrel::collide(o1, o2, request, result) > 0) collision_pairs_.emplace_back(o1, o2);
  return collision_pairs_.size() >= max_size_;
}

// Pairs are stored in the order they were offered, so both orders are looked up.
bool CollisionCallBackCollect::exist(CollisionObject* o1, CollisionObject* o2) const {
  return std::find(collision_pairs_.begin(), collision_pairs_.end(), CollisionPair(o1, o2)) != collision_pairs_.end() ||
         std::find(collision_pairs_.begin(), collision_pairs_.end(), CollisionPair(o2, o1)) != collision_pairs_.end();
}

}  // namespace ostrel
