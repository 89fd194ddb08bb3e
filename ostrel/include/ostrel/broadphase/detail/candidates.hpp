#pragma once
// The box tests that stand before every callback call of the managers.

#include "ostrel/broadphase/broadphase-callbacks.hpp"

namespace ostrel {
namespace detail {

/// Calls the callback on (a, b) when their boxes overlap; returns whether it asked to stop.
inline bool offerCollision(CollisionObject* a, CollisionObject* b, CollisionCallBackBase* callback) {
  return a->getAABB().overlap(b->getAABB()) && (*callback)(a, b);
}

/// Calls the callback on (a, b) when their boxes are closer than the bound; returns whether it asked to stop.
inline bool offerDistance(CollisionObject* a, CollisionObject* b, DistanceCallBackBase* callback, Scalar& bound) {
  return a->getAABB().distance(b->getAABB()) < bound && (*callback)(a, b, bound);
}

}  // namespace detail
}  // namespace ostrel
