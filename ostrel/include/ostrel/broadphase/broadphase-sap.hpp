#pragma once
// Sweep and prune on three axes, with the set of overlapping pairs kept up to date.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "ostrel/broadphase/broadphase-collision-manager.hpp"

namespace ostrel {

/// The two ends of every box are kept sorted on each axis. Whenever an end moves past another one (an
/// insertion sort of the axis in `update()`, the moved object's own ends alone in `update(obj)`), a lower
/// end passing an upper end may start an overlap and an upper end passing a lower end ends one, so the set
/// of overlapping pairs follows the motion and a collision pass over the whole set only walks that set.
/// Updating one object costs the ends it passes (a few for a small motion), whatever the number of objects.
/// Searches for one object walk the x axis.
class SaPCollisionManager : public BroadPhaseCollisionManager {
 public:
  SaPCollisionManager() = default;
  SaPCollisionManager(const SaPCollisionManager& other) = default;

  using BroadPhaseCollisionManager::update;
  using BroadPhaseCollisionManager::getObjects;
  using BroadPhaseCollisionManager::collide;
  using BroadPhaseCollisionManager::distance;

  /// Registers the new objects of the vector at once: one sort and one sweep, not one insertion each.
  void registerObjects(const std::vector<CollisionObject*>& other_objs) override;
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
    CollisionObject* obj;
    std::uint32_t slot;  // the object's record in records_
    bool upper;          // lower ends sort before upper ends of equal value, so that touching boxes overlap
    bool operator<(const EndPoint& other) const {
      return value < other.value || (value == other.value && !upper && other.upper);
    }
  };
  /// Where an object's ends are on each axis ([axis][upper]), valid while positions_valid_.
  struct Record {
    CollisionObject* obj;
    std::uint32_t at[3][2];
  };
  struct PairHash {
    std::size_t operator()(const std::pair<CollisionObject*, CollisionObject*>& p) const {
      return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
  };
  typedef std::unordered_set<std::pair<CollisionObject*, CollisionObject*>, PairHash> PairSet;

  static Scalar lowerKey(CollisionObject* obj, int axis);
  static Scalar upperKey(CollisionObject* obj, int axis);
  /// A record (a free one reused) for obj, its ends appended unsorted to every axis.
  void addRecord(CollisionObject* obj);
  void refreshValues(int axis);
  void sortAxis(int axis);
  /// What `moving` passing `passed` does to the pair set.
  void passEvent(const EndPoint& moving, const EndPoint& passed);
  /// Moves the end at `at` of `axis` to its place after its value changed, by swaps with its neighbours.
  void settle(int axis, std::uint32_t at);
  void findPositions();
  void rebuild();

  std::vector<CollisionObject*> objs_;  // registration order
  std::vector<EndPoint> axes_[3];       // both ends of every box, sorted
  std::vector<Record> records_;         // by slot; a free slot has a null object
  std::vector<std::uint32_t> free_slots_;
  std::unordered_map<CollisionObject*, std::uint32_t> slots_;
  bool positions_valid_ = false;
  PairSet pairs_;  // overlapping pairs (lower address first)
};

}  // namespace ostrel
