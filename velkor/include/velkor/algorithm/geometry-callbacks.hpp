#pragma once
// Broad-phase callbacks over a geometry model: each candidate pair of geometry collision objects that a
// broad-phase manager reports is tested as the model's collision pair between their two geometries.

#include <cstdint>
#include <limits>

#include "ostrel/broadphase/broadphase-callbacks.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/multibody/geometry-model.hpp"

namespace velkor {

/// A collision-library callback bound to a geometry model and its data (both must outlive it). `collision`
/// tells whether the current pass found a pair in collision; `accumulate` is set while several passes run
/// in a row, so that `init` keeps the state of the earlier ones.
struct CollisionCallBackBase : ostrel::CollisionCallBackBase {
  CollisionCallBackBase(const GeometryModel& geometry_model, GeometryData& geometry_data)
      : geometry_model(geometry_model), geometry_data(geometry_data), collision(false), accumulate(false) {}
  ~CollisionCallBackBase() override = default;

  const GeometryModel& getGeometryModel() const { return geometry_model; }
  GeometryData& getGeometryData() { return geometry_data; }

  /// Whether the pass may end here.
  virtual bool stop() const = 0;
  /// Called once the pass (or the passes in a row) are over.
  virtual void done() {}

  const GeometryModel& geometry_model;
  GeometryData& geometry_data;
  bool collision;
  bool accumulate;
};

/// Tests the model's pair of each candidate pair with computeCollision, counts the tested pairs and keeps
/// the first pair found in collision; it can ask the pass to stop there. Pairs that are not in the model,
/// not active, or hold a geometry out of collisions are skipped.
struct CollisionCallBackDefault : CollisionCallBackBase {
  static constexpr std::uint64_t kNoPair = std::numeric_limits<std::uint64_t>::max();

  CollisionCallBackDefault(const GeometryModel& geometry_model, GeometryData& geometry_data,
                           bool stopAtFirstCollision = false)
      : CollisionCallBackBase(geometry_model, geometry_data),
        stopAtFirstCollision(stopAtFirstCollision), collisionPairIndex(kNoPair), count(0) {}

  /// Starts a pass: forgets the earlier one unless `accumulate` is set.
  void init() override;
  /// Tests the pair of o1 and o2, both geometry collision objects (std::invalid_argument for a plain
  /// collision-library object or a geometry index past the model); true when it collides and the callback
  /// stops at the first collision.
  bool collide(ostrel::CollisionObject* o1, ostrel::CollisionObject* o2) override;
  bool stop() const override { return stopAtFirstCollision && collision; }
  /// Publishes the first pair in collision in the geometry data (unchanged when there was none).
  void done() override;

  bool stopAtFirstCollision;
  std::uint64_t collisionPairIndex;  ///< first pair in collision of the pass, kNoPair for none
  std::uint64_t count;               ///< pairs tested since the last reset
};

}  // namespace velkor
