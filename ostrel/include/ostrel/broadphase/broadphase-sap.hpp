#pragma once
// Sweep and prune on three axes, with the set of overlapping pairs kept up to date.

#include <cstdint>
#include <unordered_map>

#include "ostrel/broadphase/broadphase-collision-manager.hpp"

namespace ostrel {

/// The two ends of every box are kept sorted on each axis. Whenever an end moves past another one (an
/// insertion sort of the axis in `update()`, the moved object's own ends alone in `update(obj)`), a lower
/// end passing an upper end may start an overlap and an upper end passing a lower end ends one, so the set
/// of overlapping pairs follows the motion and a collision pass over the whole set only walks that set.
///
/// An object that moves past more than a few ends (a jump) is not walked there: its ends are left as
/// placeholders, it waits on a short list of detached objects with its new bounds, and its new pairs are
/// found by a binary search on x (the lower ends from its own lower end less the widest box, up to its
/// upper end) and a look at the detached objects; its old pairs go through its own pair list. The detached
/// objects are merged back into the axes in one pass (their ends sorted, then merged) once the list has
/// grown past about the square root of the number of objects, or when a batch of jumps is that long.
/// Updating k objects so costs about k log n plus their neighbourhoods on x, whatever the motion.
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
  /// The jumps of the batch merged back in one pass when there are many of them.
  void update(const std::vector<CollisionObject*>& updated_objs) override;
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
    Scalar value;          // sort key of the box bound when last sorted
    CollisionObject* obj;  // null: the place of a detached object's end, skipped by every walk
    std::uint32_t slot;    // the object's record in records_
    bool upper;            // lower ends sort before upper ends of equal value, so that touching boxes overlap
    bool operator<(const EndPoint& other) const {
      return value < other.value || (value == other.value && !upper && other.upper);
    }
  };
  /// An object's place: its ends on each axis ([axis][upper], valid while positions_valid_ and the object
  /// is on the axes), or its bounds while it is detached.
  struct Record {
    CollisionObject* obj;
    std::uint32_t at[3][2];
    std::int32_t detached = -1;        // index in detached_, or -1 while its ends are on the axes
    Scalar bounds[3][2];               // sort keys of its ends while detached
    std::vector<std::uint32_t> pairs;  // indices in pairs_ of its overlapping pairs
  };
  /// An overlapping pair of records.
  struct Pair {
    std::uint32_t a, b;
  };

  static Scalar lowerKey(CollisionObject* obj, int axis);
  static Scalar upperKey(CollisionObject* obj, int axis);
  /// A record (a free one reused) for obj, its ends appended unsorted to every axis.
  void addRecord(CollisionObject* obj);
  void refreshValues(int axis);
  void sortAxis(int axis);
  /// Widens widest_ to the extent on x from `lower` to `upper`.
  void widen(Scalar lower, Scalar upper);

  void addPair(std::uint32_t a, std::uint32_t b);
  void removePair(std::uint32_t a, std::uint32_t b);
  void removePairAt(std::uint32_t index);
  void dropPairs(std::uint32_t slot);

  /// What `moving` passing `passed` does to the pair set.
  void passEvent(const EndPoint& moving, const EndPoint& passed);
  /// Moves the end at `at` of `axis` to its place after its value changed, by swaps with its neighbours.
  void settle(int axis, std::uint32_t at);
  /// Whether each end of the object on the axes would pass only a few ends to reach its new value.
  bool movesLittle(std::uint32_t slot) const;
  /// The object's ends moved to their new values by swaps, and its pairs with the detached objects checked.
  void moveEnds(std::uint32_t slot);
  /// The object taken off the axes (or its bounds refreshed if it was off already), its pairs dropped.
  void detach(std::uint32_t slot);
  /// Every pair of the object, whose old pairs are gone: the lower ends on x within reach, and the detached.
  void findPairs(std::uint32_t slot);
  void updateSlots(const std::vector<std::uint32_t>& slots);
  /// Detached objects merged back into the axes, placeholders dropped, positions and widest_ remeasured.
  void merge();
  std::size_t detachedLimit() const;
  void findPositions();
  void rebuild();

  std::vector<CollisionObject*> objs_;  // registration order
  std::vector<EndPoint> axes_[3];       // both ends of every box on the axes, sorted
  std::vector<Record> records_;         // by slot; a free slot has a null object
  std::vector<std::uint32_t> free_slots_;
  std::unordered_map<CollisionObject*, std::uint32_t> slots_;
  std::vector<std::uint32_t> detached_;  // slots of the objects off the axes
  bool placeholders_ = false;            // whether the axes hold ends of detached or removed objects
  bool positions_valid_ = false;
  Scalar widest_ = 0;        // at least the extent on x of every box on the axes
  std::vector<Pair> pairs_;  // overlapping pairs
};

}  // namespace ostrel
