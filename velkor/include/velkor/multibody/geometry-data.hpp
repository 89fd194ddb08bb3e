#pragma once
// The workspace of one geometry model: world placements of its geometries and, per collision pair, the
// activation flag, the collision and distance requests and results, and the functors that run the queries.

#include <Eigen/Core>
#include <map>
#include <ostream>
#include <vector>

#include "ostrel/collision-data.hpp"
#include "velkor/multibody/geometry-functors.hpp"
#include "velkor/multibody/geometry-model.hpp"

namespace velkor {

/// Built from a geometry model and sized by it; used together with that model. The operations that take the
/// model again check that it still has as many pairs as the data. The functors refer to the model's vector
/// of geometry objects (by index), so the model must outlive the data; after the model's objects changed,
/// a functor whose object is gone refuses to run.
struct GeometryData {
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
  typedef std::vector<SE3, Eigen::aligned_allocator<SE3>> SE3Vector;
  typedef std::map<JointIndex, std::vector<GeomIndex>> GeomIndexMap;
  typedef GeometryModel::MatrixXb MatrixXb;
  typedef Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic> MatrixXd;
  typedef std::vector<ComputeCollision, Eigen::aligned_allocator<ComputeCollision>> ComputeCollisionVector;
  typedef std::vector<ComputeDistance, Eigen::aligned_allocator<ComputeDistance>> ComputeDistanceVector;

  SE3Vector oMg;                        ///< (ngeoms) placement of each geometry in the world; identity at first
  std::vector<bool> activeCollisionPairs;  ///< (npairs) whether each pair takes part in the queries
  std::vector<ostrel::DistanceRequest> distanceRequests;    ///< (npairs) what each pair's distance query computes
  std::vector<ostrel::DistanceResult> distanceResults;      ///< (npairs) last distance result of each pair
  std::vector<ostrel::CollisionRequest> collisionRequests;  ///< (npairs) what each pair's collision test computes
  std::vector<ostrel::CollisionResult> collisionResults;    ///< (npairs) last collision result of each pair
  std::vector<double> radius;           ///< body radii: farthest point of a joint's geometries from its centre
  PairIndex collisionPairIndex;         ///< pair that the collision passes report in collision
  ComputeCollisionVector collision_functors;  ///< (npairs) the collision test of each pair
  ComputeDistanceVector distance_functors;    ///< (npairs) the distance query of each pair
  GeomIndexMap innerObjects;            ///< joint -> the geometries attached to it
  GeomIndexMap outerObjects;            ///< joint -> partners of the pairs whose first geometry is on it

  /// An empty workspace bound to no model: what an archive is read into before it replaces a real one.
  GeometryData() : collisionPairIndex(0) {}
  /// Refuses a model whose objects, pairs and table disagree (GeometryModel::checkConsistency).
  explicit GeometryData(const GeometryModel& geometry_model);
  GeometryData(const GeometryData&) = default;
  GeometryData& operator=(const GeometryData&) = default;

  void activateCollisionPair(const PairIndex pair_id);
  void deactivateCollisionPair(const PairIndex pair_id);
  void deactivateAllCollisionPairs();
  /// Every pair's activation from one triangle of `collision_map` (ngeoms x ngeoms).
  void setActiveCollisionPairs(const GeometryModel& geometry_model, const MatrixXb& collision_map,
                               const bool upper = true);
  /// The activation of every pair that holds geometry `geom_id`.
  void setGeometryCollisionStatus(const GeometryModel& geom_model, const GeomIndex geom_id,
                                  bool enable_collision);
  /// Each pair's collision security margin from one triangle of `security_margin_map` (ngeoms x ngeoms), and
  /// its distance upper bound too when `sync_distance_upper_bound`.
  void setSecurityMargins(const GeometryModel& geometry_model, const MatrixXd& security_margin_map,
                          const bool upper = true, const bool sync_distance_upper_bound = true);
  /// Rebuilds innerObjects and outerObjects from the model.
  void fillInnerOuterObjectMaps(const GeometryModel& geometry_model);

  bool operator==(const GeometryData& other) const;
  bool operator!=(const GeometryData& other) const { return !(*this == other); }

  friend std::ostream& operator<<(std::ostream& os, const GeometryData& data);

 private:
  void checkPairCount(const GeometryModel& geometry_model, std::size_t count, const char* hint) const;
};

}  // namespace velkor
