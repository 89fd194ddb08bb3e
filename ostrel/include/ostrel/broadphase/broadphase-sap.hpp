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
/// grown past a few times the square root of the number of objects, or when a batch of jumps is that long;
/// a batch in which more than a quarter of the objects jump sorts the axes anew. Updating k objects so
/// costs about k log n plus their neighbourhoods on x, whatever the motion. The pairs are checked on the
/// bounds each object had at its last update, kept in one small array.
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
  /// 32 bytes, so that a search walks few cache lines.
  struct EndPoint {
    Scalar value;        // sort key of the box bound when last sorted
    std::uint32_t slot;  // the object's record in records_
    bool upper;          // lower ends sort before upper ends of equal value, so that touching boxes overlap
    bool gone;           // the place of a detached object's end, skipped by every walk
    // For a lower end on x: the box's lower and upper y, lower and upper z, rounded outwards, so that a
    // search along x passes over most boxes without reading their bounds.
    float reach[4];
    bool operator<(const EndPoint& other) const {
      return value < other.value || (value == other.value && !upper && other.upper);
    }
  };
  struct Record {
    CollisionObject* obj;
    std::int32_t detached = -1;        // index in detached_, or -1 while its ends are on the axes
    std::vector<std::uint32_t> pairs;  // indices in pairs_ of its overlapping pairs
  };
  /// The sort keys of an object's ends when it was last updated, kept apart from the records so that the
  /// box tests of a search read one small array.
  struct Bounds {
    Scalar lower[3], upper[3];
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
  /// The object's bounds taken from its box.
  void measure(std::uint32_t slot);
  /// Where an object's ends are on each axis ([axis][upper]), valid while positions_valid_ and the object
  /// is on the axes; apart from the records, so that remeasuring them after a merge stays in cache.
  struct Position {
    std::uint32_t at[3][2];
  };
  /// Bounds rounded outwards to floats: a test on them is false only when the boxes surely do not overlap.
  struct Reach {
    float lower[3], upper[3];
  };
  /// The box test on the bounds of two objects. The keys keep its answers: a NaN bound reaches everything,
  /// and a box with a bound above the other on some axis is empty and overlaps nothing.
  static bool overlap(const Bounds& p, const Bounds& q) {
    // Without branches: the answers of the comparisons are hard to foretell.
    bool apart = false;
    for (int axis = 0; axis < 3; ++axis)
      apart |= (p.lower[axis] > q.upper[axis]) | (q.lower[axis] > p.upper[axis]) | (p.lower[axis] > p.upper[axis]) |
               (q.lower[axis] > q.upper[axis]);
    return !apart;
  }
  bool overlap(std::uint32_t a, std::uint32_t b) const { return overlap(bounds_[a], bounds_[b]); }
  Reach reachOf(std::uint32_t slot) const;
  /// Calls f(slot) for each detached object other than `slot` whose box overlaps its bounds, and g(slot)
  /// for the others.
  template <typename F, typename G>
  void forDetached(std::uint32_t slot, F f, G g) const;
  /// An end of the object on `axis` with its reach from its bounds.
  EndPoint endOf(std::uint32_t slot, int axis, bool upper) const;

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
  /// The object taken off the axes (if it was on them), its pairs dropped.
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
  std::vector<Bounds> bounds_;          // by slot
  std::vector<Position> positions_;     // by slot
  std::vector<EndPoint> scratch_;       // the merge's buffer, kept for the next one
  std::vector<std::uint32_t> free_slots_;
  std::unordered_map<CollisionObject*, std::uint32_t> slots_;
  std::vector<std::uint32_t> detached_;  // slots of the objects off the axes
  std::vector<Reach> detached_reach_;    // their reach, side by side for the looks at every detached one
  bool placeholders_ = false;            // whether the axes hold ends of detached or removed objects
  bool positions_valid_ = false;
  Scalar widest_ = 0;        // at least the extent on x of every box on the axes
  std::vector<Pair> pairs_;  // overlapping pairs
};

}  // namespace ostrel
