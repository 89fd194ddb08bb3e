#pragma once
// The workspace of one geometry model: world placements of its geometries and, per collision pair, the
// activation flag of the pair.

#include <Eigen/Core>
#include <map>
#include <ostream>
#include <vector>

#include "velkor/multibody/geometry-model.hpp"

namespace velkor {

/// Built from a geometry model and sized by it; used together with that model. The operations that take the
/// model again check that it still has as many pairs as the data.
struct GeometryData {
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
  typedef std::vector<SE3, Eigen::aligned_allocator<SE3>> SE3Vector;
  typedef std::map<JointIndex, std::vector<GeomIndex>> GeomIndexMap;
  typedef GeometryModel::MatrixXb MatrixXb;

  SE3Vector oMg;                        ///< (ngeoms) placement of each geometry in the world; identity at first
  std::vector<bool> activeCollisionPairs;  ///< (npairs) whether each pair takes part in the queries
  std::vector<double> radius;           ///< body radii: farthest point of a joint's geometries from its centre
  PairIndex collisionPairIndex;         ///< pair that the collision passes report in collision
  GeomIndexMap innerObjects;            ///< joint -> the geometries attached to it
  GeomIndexMap outerObjects;            ///< joint -> partners of the pairs whose first geometry is on it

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
  /// Rebuilds innerObjects and outerObjects from the model.
  void fillInnerOuterObjectMaps(const GeometryModel& geometry_model);

  bool operator==(const GeometryData& other) const;
  bool operator!=(const GeometryData& other) const { return !(*this == other); }

  friend std::ostream& operator<<(std::ostream& os, const GeometryData& data);

 private:
  void checkPairCount(const GeometryModel& geometry_model, std::size_t count, const char* hint) const;
};

}  // namespace velkor
