#pragma once
// Collision tests and distances of the collision pairs of a geometry model, through the functors its
// geometry data holds, at the placements stored in the data (oMg).

#include <Eigen/Core>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/multibody/geometry-model.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// Added to a request's security margin to give the distance bound of a collision test.
constexpr double kCollisionDistanceMargin = 1e-6;

/// Refuses (std::invalid_argument) a geometry data that does not belong to `geom_model`: per-pair vectors or
/// placements of other lengths, or functors built over another model's objects or pairs.
void checkGeometryDataOf(const GeometryModel& geom_model, const GeometryData& geom_data);

/// Tests pair `pair_id` with `collision_request` (whose distance_upper_bound becomes its security margin
/// + 1e-6) and fills the pair's collision result. std::invalid_argument for a pair index past the pairs.
bool computeCollision(const GeometryModel& geom_model, GeometryData& geom_data, const PairIndex pair_id,
                      ostrel::CollisionRequest& collision_request);
/// The same with the pair's own request of geom_data.collisionRequests.
bool computeCollision(const GeometryModel& geom_model, GeometryData& geom_data, const PairIndex pair_id);

/// Tests every active pair whose two geometries both take part in collisions, in pair order; the first pair
/// found in collision goes to geom_data.collisionPairIndex. With stopAtFirstCollision the pass ends there.
bool computeCollisions(const GeometryModel& geom_model, GeometryData& geom_data,
                       const bool stopAtFirstCollision = false);

/// Measures pair `pair_id` with its own distance request; returns the pair's distance result.
ostrel::DistanceResult& computeDistance(const GeometryModel& geom_model, GeometryData& geom_data,
                                        const PairIndex pair_id);

/// Measures every eligible pair (as computeCollisions tests them) and returns the index of the nearest one
/// (the lower index on ties); the number of pairs when none is eligible.
std::size_t computeDistances(const GeometryModel& geom_model, GeometryData& geom_data);

/// Forward kinematics at q, the geometry placements, then computeCollisions.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
bool computeCollisions(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data, const GeometryModel& geom_model,
                       GeometryData& geom_data, const Eigen::MatrixBase<ConfigVectorType>& q,
                       const bool stopAtFirstCollision = false);

/// Forward kinematics at q, the geometry placements, then computeDistances.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
std::size_t computeDistances(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                             DataTpl<Scalar, Options, JointCollectionTpl>& data, const GeometryModel& geom_model,
                             GeometryData& geom_data, const Eigen::MatrixBase<ConfigVectorType>& q);

/// geom_data.radius (one per joint): the farthest reach, from the joint's origin, of the spheres about the
/// local bounding boxes of the geometries attached to the joint (0 for a joint without geometry). Refreshes
/// each geometry's cached local bounding box first.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeBodyRadius(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const GeometryModel& geom_model,
                       GeometryData& geom_data);

}  // namespace velkor

#include "velkor/algorithm/geometry-collision.hxx"

namespace velkor {
extern template bool computeCollisions(const Model&, Data&, const GeometryModel&, GeometryData&,
                                       const Eigen::MatrixBase<Eigen::VectorXd>&, const bool);
extern template std::size_t computeDistances(const Model&, Data&, const GeometryModel&, GeometryData&,
                                             const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void computeBodyRadius(const Model&, const GeometryModel&, GeometryData&);
}  // namespace velkor
