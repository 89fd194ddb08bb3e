#pragma once
// The interface of every broad-phase manager.

#include <cstddef>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "ostrel/broadphase/broadphase-callbacks.hpp"
#include "ostrel/collision-object.hpp"

namespace ostrel {

/// A set of collision objects (not owned: the caller keeps them alive while registered) that finds, from
/// their world boxes, the pairs that may collide or may be nearest, and hands each one to a callback.
///
/// The order of the virtual operations is part of the interface: destructor, registerObjects,
/// registerObject, unregisterObject, setup, update(vector), update(object), update(), clear,
/// getObjects() and getObjects(vector&), collide(manager, cb), collide(cb), collide(object, cb),
/// distance(manager, cb), distance(cb), distance(object, cb), empty, size; the per-kind search steps follow.
///
/// Contract of every kind: after `update()` (or `setup()`), a collision pass offers each pair of objects
/// whose boxes overlap exactly once (never an object with itself) until the callback returns true; a
/// distance pass offers every pair whose boxes are closer than the current bound. Objects that moved since
/// the last update may be missed. Null objects, managers and callbacks are refused with
/// std::invalid_argument.
class BroadPhaseCollisionManager {
 public:
  BroadPhaseCollisionManager() : enable_tested_set_(false) {}
  BroadPhaseCollisionManager(const BroadPhaseCollisionManager& other) = default;
  virtual ~BroadPhaseCollisionManager() = default;

  /// Registers each object of the vector in order.
  virtual void registerObjects(const std::vector<CollisionObject*>& other_objs);
  virtual void registerObject(CollisionObject* obj) = 0;
  /// Removes the object (every registration of it); an object that is not registered is ignored.
  virtual void unregisterObject(CollisionObject* obj) = 0;
  /// Brings the structure up to date and balances it.
  virtual void setup() = 0;
  /// Takes the new boxes of the given objects (objects that are not registered are ignored).
  virtual void update(const std::vector<CollisionObject*>& updated_objs);
  virtual void update(CollisionObject* updated_obj) = 0;
  /// Takes the new boxes of every object.
  virtual void update() = 0;
  virtual void clear() = 0;
  virtual std::vector<CollisionObject*> getObjects() const;
  virtual void getObjects(std::vector<CollisionObject*>& objs) const = 0;

  /// Pairs (object of the smaller manager, object of the larger one); with itself, as collide(cb).
  virtual void collide(BroadPhaseCollisionManager* other_manager, CollisionCallBackBase* callback) const;
  virtual void collide(CollisionCallBackBase* callback) const;
  /// Pairs (obj, registered object) for the registered objects other than obj.
  virtual void collide(CollisionObject* obj, CollisionCallBackBase* callback) const;
  virtual void distance(BroadPhaseCollisionManager* other_manager, DistanceCallBackBase* callback) const;
  virtual void distance(DistanceCallBackBase* callback) const;
  virtual void distance(CollisionObject* obj, DistanceCallBackBase* callback) const;

  virtual bool empty() const = 0;
  virtual std::size_t size() const = 0;

  /// Offers (obj, candidate) for every registered candidate other than obj whose box overlaps obj's box
  /// (a kind may offer more); returns true when the callback stopped the search.
  virtual bool collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const = 0;
  /// Offers each pair of registered objects whose boxes overlap once; returns true when stopped.
  virtual bool selfCollide(CollisionCallBackBase* callback) const = 0;
  /// Offers (obj, candidate) for every registered candidate other than obj whose box is closer to obj's
  /// box than `bound` (the callback may lower it); returns true when stopped.
  virtual bool distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const = 0;
  /// Offers each pair of registered objects whose boxes are closer than `bound` once; returns true when stopped.
  virtual bool selfDistance(DistanceCallBackBase* callback, Scalar& bound) const = 0;

  /// The record of pairs already measured in a pass, for the kinds that may meet a pair twice.
  bool inTestedSet(CollisionObject* a, CollisionObject* b) const { return tested_set_.count(ordered(a, b)) > 0; }
  void insertTestedSet(CollisionObject* a, CollisionObject* b) const { tested_set_.insert(ordered(a, b)); }

 protected:
  static std::pair<CollisionObject*, CollisionObject*> ordered(CollisionObject* a, CollisionObject* b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
  }
  static void checkObject(const CollisionObject* obj);
  static void checkManager(const BroadPhaseCollisionManager* manager);
  template <typename Callback>
  static void checkCallback(const Callback* callback);

  mutable std::set<std::pair<CollisionObject*, CollisionObject*>> tested_set_;
  mutable bool enable_tested_set_;
};

/// Key of a box coordinate for sorting: NaN sorts first, so that comparisons stay a strict weak order.
inline Scalar sortKey(Scalar v) { return v == v ? v : -std::numeric_limits<Scalar>::infinity(); }

/// The largest finite distance: the bound a distance pass starts from.
constexpr Scalar kNoDistanceBound = std::numeric_limits<Scalar>::max();

}  // namespace ostrel
