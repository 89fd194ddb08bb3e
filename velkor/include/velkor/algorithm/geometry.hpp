#pragma once
// Placements of the geometry objects in the world, from the joint placements.

#include <Eigen/Core>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/multibody/geometry-model.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// geom_data.oMg[g] = data.oMi[parentJoint of g] * placement of g, for every geometry object, from the joint
/// placements already in `data`. Refuses (std::invalid_argument) a geometry data or model of another size
/// and an object on a joint the model does not have, before anything is written.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void updateGeometryPlacements(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                              const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                              const GeometryModel& geom_model, GeometryData& geom_data);

/// Forward kinematics at q (size nq), then the geometry placements.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void updateGeometryPlacements(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                              DataTpl<Scalar, Options, JointCollectionTpl>& data, const GeometryModel& geom_model,
                              GeometryData& geom_data, const Eigen::MatrixBase<ConfigVectorType>& q);

}  // namespace velkor

#include "velkor/algorithm/geometry.hxx"

namespace velkor {
extern template void updateGeometryPlacements(const Model&, const Data&, const GeometryModel&, GeometryData&);
extern template void updateGeometryPlacements(const Model&, Data&, const GeometryModel&, GeometryData&,
                                              const Eigen::MatrixBase<Eigen::VectorXd>&);
}  // namespace velkor
