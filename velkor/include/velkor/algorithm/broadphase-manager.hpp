#pragma once
// A collision-library broad-phase manager kept in step with a geometry model and its data.

#include <Eigen/Core>
#include <cstdint>
#include <vector>

#include "velkor/algorithm/broadphase-manager-base.hpp"
#include "velkor/multibody/collision-object.hpp"
#include "velkor/multibody/geometry-object-filter.hpp"

namespace velkor {

/// Owns one collision object per selected geometry object (object k stands for geometry
/// selected_geometry_indices[k] and shares its geometry) and a collision-library manager of kind Manager
/// holding the addresses of the active ones (status true). `update` takes the placements of the geometry
/// data, the activity of the geometry objects and the inflation of the pairs' margins; the collide forms run
/// one pass of the collision-library manager with a callback. The number of collision objects is fixed at
/// construction, so the registered addresses never move.
template <typename Manager>
class BroadPhaseManagerTpl : public BroadPhaseManagerBase<BroadPhaseManagerTpl<Manager>> {
 public:
  typedef BroadPhaseManagerBase<BroadPhaseManagerTpl<Manager>> Base;
  typedef typename Base::Model Model;
  typedef std::vector<CollisionObject> CollisionObjectVector;
  typedef Eigen::VectorXd VectorXs;

  /// Selects the geometry objects through `filter`, builds their collision objects and registers the enabled
  /// ones. Placements and boxes are taken by the first update.
  BroadPhaseManagerTpl(const Model* model, const GeometryModel* geometry_model, GeometryData* geometry_data,
                       const GeometryObjectFilterBase& filter = GeometryObjectFilterNothing());
  /// The same references, selection and statuses; new collision objects and a new collision-library manager.
  BroadPhaseManagerTpl(const BroadPhaseManagerTpl& other);
  BroadPhaseManagerTpl& operator=(const BroadPhaseManagerTpl&) = delete;

  /// Whether the collision-library manager holds exactly the active collision objects, each over the geometry
  /// model's current geometry with a local box above minus infinity, and the geometry model still has the
  /// geometry objects the manager was built on.
  bool check() const;
  using Base::check;

  /// Activity, inflation, placements and world boxes from the geometry model and data, then the
  /// collision-library manager's own update. Refuses (std::invalid_argument, nothing changed) a geometry model
  /// that no longer has the geometry objects the manager was built on and a geometry data not made for it.
  void update(bool compute_local_aabb = false);
  /// Refers to `geometry_data` from now on, then update(false).
  void update(GeometryData* geometry_data);

  /// One object against the objects of the manager.
  bool collide(CollisionObject& object, CollisionCallBackBase* callback) const;
  /// The pairs of objects of the manager.
  bool collide(CollisionCallBackBase* callback) const;
  /// The objects of the manager against those of another.
  bool collide(BroadPhaseManagerTpl& other, CollisionCallBackBase* callback) const;

  const VectorXs& getCollisionObjectInflation() { return collision_object_inflation; }
  CollisionObjectVector& getCollisionObjects() { return collision_objects; }
  const CollisionObjectVector& getCollisionObjects() const { return collision_objects; }
  Manager& getManager() { return manager; }
  const Manager& getManager() const { return manager; }
  const std::vector<bool>& getCollisionObjectStatus() const { return collision_object_status; }
  const std::vector<std::uint64_t>& getSelectedGeometryIndices() const { return selected_geometry_indices; }

  /// The collision-library manager seen through its interface (every kind's operations by one name).
  ostrel::BroadPhaseCollisionManager& library() { return manager; }
  const ostrel::BroadPhaseCollisionManager& library() const { return manager; }

  /// Refuses (std::logic_error) a collision-library manager that holds anything but the active objects (it
  /// was changed through getManager()); update() restores it.
  void checkRegistrations() const;

 protected:
  bool registrationsMatch(const std::vector<bool>& statuses) const;
  std::size_t positionOf(const ostrel::CollisionObject* p) const;
  void setUpCollisionObjects();
  void checkModels() const;
  static ostrel::CollisionCallBackBase* requiredCallback(CollisionCallBackBase* callback);

  using Base::geometry_data_ptr;
  using Base::geometry_model_ptr;

  Manager manager;                                    ///< holds the addresses of the active objects
  CollisionObjectVector collision_objects;            ///< (n) one per selected geometry object
  VectorXs collision_object_inflation;                ///< (n) margin added to each world box
  std::vector<std::uint64_t> selected_geometry_indices;  ///< (n) ascending geometry indices
  std::vector<std::int64_t> geometry_to_object_index;    ///< (ngeoms at construction) k, or -1 when not selected
  std::vector<bool> collision_object_status;          ///< (n) active, i.e. registered in `manager`
};

}  // namespace velkor

#include "velkor/algorithm/broadphase-manager.hxx"
