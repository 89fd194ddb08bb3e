#pragma once
// Sweep and prune on three axes, with the set of overlapping pairs kept up to date.

#include <unordered_map>
#include <unordered_set>

#include "ostrel/broadphase/broadphase-collision-manager.hpp"

namespace ostrel {

/// The two ends of every box are kept sorted on each axis. When `update` re-sorts an axis (an insertion
/// sort: few moves for small motions), every lower end that passes an upper end may start an overlap and
/// every upper end that passes a lower end ends one, so the set of overlapping pairs follows the motion
/// and a collision pass over the whole set only walks that set. Searches for one object walk the x axis.
class SaPCollisionManager : public BroadPhaseCollisionManager {
 public:
  SaPCollisionManager() = default;
  SaPCollisionManager(const SaPCollisionManager& other) = default;

  using BroadPhaseCollisionManager::registerObjects;
  using BroadPhaseCollisionManager::update;
  using BroadPhaseCollisionManager::getObjects;
  using BroadPhaseCollisionManager::collide;
  using BroadPhaseCollisionManager::distance;

  void registerObject(CollisionObject* obj) override;
  void unregisterObject(CollisionObject* obj) override;
  void setup() override { rebuild(); }
  void update(CollisionObject* obj) override;
  void update() override;
  void clear() override;
  void getObjects(std::vector<CollisionObject*>& objs) const override { objs = objs_; }
  bool empty() const override { return objs_.empty(); }
  std::size_t size() const override { return objs_.size(); }

  bool collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const override;
  bool selfCollide(CollisionCallBackBase* callback) const override;
  bool distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const override;
  bool selfDistance(DistanceCallBackBase* callback, Scalar& bound) const override;

 private:
  struct EndPoint {
    Scalar value;  // sort key of the box bound when last sorted
    bool upper;    // lower ends sort before upper ends of equal value, so that touching boxes overlap
    CollisionObject* obj;
    bool operator<(const EndPoint& other) const {
      return value < other.value || (value == other.value && !upper && other.upper);
    }
  };
  struct PairHash {
    std::size_t operator()(const std::pair<CollisionObject*, CollisionObject*>& p) const {
      return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
  };
  typedef std::unordered_set<std::pair<CollisionObject*, CollisionObject*>, PairHash> PairSet;

  static Scalar lowerKey(CollisionObject* obj, int axis);
  static Scalar upperKey(CollisionObject* obj, int axis);
  void refreshValues(int axis);
  void sortAxis(int axis);
  void rebuild();

  std::vector<CollisionObject*> objs_;  // registration order
  std::vector<EndPoint> axes_[3];       // both ends of every box, sorted
  PairSet pairs_;                       // overlapping pairs (lower address first)
};

}  // namespace ostrel
