#pragma once
// Ready-made callbacks: the narrow phase run on every candidate pair.

#include <cstddef>
#include <utility>
#include <vector>

#include "ostrel/broadphase/broadphase-callbacks.hpp"
#include "ostrel/collision-data.hpp"

namespace ostrel {

/// What a collision pass with CollisionCallBackDefault gathers: the contacts of every colliding pair,
/// appended to `result` until `request.num_max_contacts`; `done` once that many are found.
struct CollisionData {
  CollisionRequest request;
  CollisionResult result;
  bool done = false;
  /// Clears the result and `done`; the request stays.
  void clear() {
    result.clear();
    done = false;
  }
};

/// What a distance pass with DistanceCallBackDefault gathers: the closest pair measured (`result`, its
/// nearest points and geometries); `done` once a pair at distance 0 or below (touching or overlapping) is
/// found.
struct DistanceData {
  DistanceRequest request;
  DistanceResult result;
  bool done = false;
  void clear() {
    result.clear();
    done = false;
  }
};

/// Runs the collision query on each pair into `data`; stops the pass when the request is satisfied.
class CollisionCallBackDefault : public CollisionCallBackBase {
 public:
  void init() override { data.clear(); }
  bool collide(CollisionObject* o1, CollisionObject* o2) override;
  CollisionData data;
};

/// Runs the distance query on each pair, keeps the closest in `data` and lowers the pass's bound to it;
/// stops the pass at a distance of 0 or below.
class DistanceCallBackDefault : public DistanceCallBackBase {
 public:
  void init() override { data.clear(); }
  bool distance(CollisionObject* o1, CollisionObject* o2, Scalar& dist) override;
  DistanceData data;
};

/// Collects the pairs whose geometries collide (a collision query with one contact), at most `max_size`
/// of them; the pass stops once that many are collected. `init` forgets them.
class CollisionCallBackCollect : public CollisionCallBackBase {
 public:
  typedef std::pair<CollisionObject*, CollisionObject*> CollisionPair;

  explicit CollisionCallBackCollect(std::size_t max_size);
  void init() override { collision_pairs_.clear(); }
  bool collide(CollisionObject* o1, CollisionObject* o2) override;

  std::size_t numCollisionPairs() const { return collision_pairs_.size(); }
  const std::vector<CollisionPair>& getCollisionPairs() const { return collision_pairs_; }
  /// Whether the pair was collected, in either order.
  bool exist(const CollisionPair& pair) const { return exist(pair.first, pair.second); }
  bool exist(CollisionObject* o1, CollisionObject* o2) const;

 private:
  std::size_t max_size_;
  std::vector<CollisionPair> collision_pairs_;
};

}  // namespace ostrel
