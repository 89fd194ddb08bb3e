#pragma once
// The geometry forms of model composition: the geometry models that go with an appended or a reduced model.

#include <vector>

#include "velkor/multibody/geometry-model.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

typedef std::vector<GeometryModel, Eigen::aligned_allocator<GeometryModel>> GeometryModelVector;

/// `model` and `geom_model` become model A with model B attached under frame `frame_in_modelA` at `aMb` (as
/// appendModel), and A's geometries followed by B's, moved onto the joints and frames B's became; B's pairs
/// follow A's, renumbered. Refuses a geometry object whose joint is not in its model; the outputs change
/// only on success.
void appendModel(const Model& modelA, const Model& modelB, const GeometryModel& geomModelA,
                 const GeometryModel& geomModelB, FrameIndex frame_in_modelA, const SE3& aMb, Model& model,
                 GeometryModel& geom_model);

/// `reduced_model` becomes the model with the listed joints locked at `reference_configuration` (as
/// buildReducedModel), and `reduced_geom_model` the geometry model with each object carried by the kept
/// joint that carries its joint, its placement expressed in that joint's frame; pairs unchanged.
void buildReducedModel(const Model& model, const GeometryModel& geom_model,
                       const std::vector<JointIndex>& list_of_joints_to_lock,
                       const Eigen::VectorXd& reference_configuration, Model& reduced_model,
                       GeometryModel& reduced_geom_model);

/// The same for several geometry models of one model.
void buildReducedModel(const Model& model, const GeometryModelVector& list_of_geom_models,
                       const std::vector<JointIndex>& list_of_joints_to_lock,
                       const Eigen::VectorXd& reference_configuration, Model& reduced_model,
                       GeometryModelVector& list_of_reduced_geom_models);

}  // namespace velkor
