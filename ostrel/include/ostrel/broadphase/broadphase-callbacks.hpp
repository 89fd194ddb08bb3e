#pragma once
// What a broad-phase manager hands its candidate pairs to.

#include "ostrel/collision-object.hpp"

namespace ostrel {

/// Receives the candidate pairs of a collision pass. The order of the virtual operations is part of the
/// interface: init, collide, operator(); derived classes add theirs after these (the destructor comes last).
class CollisionCallBackBase {
 public:
  /// Called by the user before a pass, to reset what the callback gathers.
  virtual void init() {}
  /// Tests one candidate pair; returns true to stop the pass.
  virtual bool collide(CollisionObject* o1, CollisionObject* o2) = 0;
  /// What the managers call for each candidate pair.
  virtual bool operator()(CollisionObject* o1, CollisionObject* o2) { return collide(o1, o2); }
  virtual ~CollisionCallBackBase() = default;
};

/// Receives the candidate pairs of a distance pass together with the current bound, which it may lower
/// in place (the smallest distance found so far); managers skip the pairs whose boxes are not closer than
/// the bound.
class DistanceCallBackBase {
 public:
  virtual void init() {}
  /// Measures one candidate pair, lowering `dist` when it finds a smaller distance; returns true to stop.
  virtual bool distance(CollisionObject* o1, CollisionObject* o2, Scalar& dist) = 0;
  virtual bool operator()(CollisionObject* o1, CollisionObject* o2, Scalar& dist) { return distance(o1, o2, dist); }
  virtual ~DistanceCallBackBase() = default;
};

}  // namespace ostrel
