#pragma once
// MJCF reader: the rigid-body content as MuJoCo 2.2 compiles it (bodies, hinge, slide, ball and free joints
// with their references, inertials or the geoms' inertias, default classes, compiler settings, includes, joint
// equalities as mimic joints), over Boost.PropertyTree.

#include <memory>
#include <string>

#include "ostrel/mesh/mesh-loader.hpp"
#include "velkor/multibody/geometry-model.hpp"

#include "velkor/algorithm/contact-info.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {
namespace mjcf {

/// Builds the model of the MJCF file into `model` and appends its equality constraints (connect: 3-D,
/// weld: 6-D) to `constraint_models`. All or nothing: on an exception both are left as they were.
Model& buildModel(const std::string& filename, Model& model, RigidConstraintModelVector& constraint_models);
/// The same with the root body carried by `root_joint` named `root_joint_name` (non-empty).
Model& buildModel(const std::string& filename, const Model::JointModel& root_joint,
                  const std::string& root_joint_name, Model& model, RigidConstraintModelVector& constraint_models);

/// The geoms of the MJCF file as a geometry model of `model` (built from the same file): all of them for
/// VISUAL, the colliding ones for COLLISION; meshes through `mesh_loader` (a plain loader when empty).
GeometryModel buildGeom(const Model& model, const std::string& filename, GeometryType type,
                        std::shared_ptr<ostrel::MeshLoader> mesh_loader = nullptr);

}  // namespace mjcf
}  // namespace velkor
