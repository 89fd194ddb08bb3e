#pragma once
// Collision callbacks of broad-phase passes over a geometry model: each candidate pair of collision
// objects that the collision library offers is tested as the collision pair of the geometry model it stands for.

#include <cstddef>
#include <cstdint>

#include "ostrel/broadphase/broadphase-callbacks.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/multibody/geometry-model.hpp"

namespace velkor {

/// A broad-phase collision callback over one geometry model and its data. `collision` tells whether a pass
/// found a collision; `accumulate` lets several passes add to one result (init then keeps what was found).
/// Passes call init (optionally), the pair test `collide` for each candidate pair, `stop` to end early and
/// `done` once the pass is over.
struct CollisionCallBackBase : ostrel::CollisionCallBackBase {
  CollisionCallBackBase(const GeometryModel& geometry_model, GeometryData& geometry_data)
      : collision(false), accumulate(false), geometry_model_ptr(&geometry_model), geometry_data_ptr(&geometry_data) {}

  const GeometryModel& getGeometryModel() const { return *geometry_model_ptr; }
  GeometryData& getGeometryData() const { return *geometry_data_ptr; }

  /// Whether the pass should end now.
  virtual bool stop() const = 0;
  /// Called after a detection pass ends.
  virtual void done() {}

  bool collision;   ///< a collision was found
  bool accumulate;  ///< several passes add to one result

 protected:
  const GeometryModel* geometry_model_ptr;
  GeometryData* geometry_data_ptr;
};

/// Tests each offered pair that is an active collision pair of the geometry model with both geometries
/// enabled (computeCollision with the pair's own request); remembers the first colliding pair and writes it
/// into the geometry data's collisionPairIndex when the pass is done.
struct CollisionCallBackDefault : CollisionCallBackBase {
  CollisionCallBackDefault(const GeometryModel& geometry_model, GeometryData& geometry_data,
                           bool stopAtFirstCollision = false)
      : CollisionCallBackBase(geometry_model, geometry_data),
        stopAtFirstCollision(stopAtFirstCollision),
        collisionPairIndex(-1),
        count(0) {}

  void init() override;
  bool collide(ostrel::CollisionObject* o1, ostrel::CollisionObject* o2) override;
  bool stop() const override { return stopAtFirstCollision && collision; }
  void done() override;

  bool stopAtFirstCollision;         ///< end the pass at the first colliding pair
  std::int64_t collisionPairIndex;   ///< first colliding pair, -1 for none
  std::size_t count;                 ///< pairs tested since init
};

}  // namespace velkor
