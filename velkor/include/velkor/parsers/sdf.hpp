#pragma once
// SDF reader (SDFormat 12): the first <model> of a file, with the joints that close kinematic loops turned
// into constraint models.

#include <memory>
#include <string>
#include <vector>

#include "ostrel/mesh/mesh-loader.hpp"
#include "velkor/multibody/geometry-model.hpp"

#include "velkor/algorithm/contact-info.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {
namespace sdf {

/// Builds the model of the SDF file into `model` and appends the loop constraints to `constraint_models`.
/// An empty `root_link_name` lets the reader choose the link that no joint moves (and sets the argument to
/// it). `parent_guidance` names the joints to prefer as tree parents of links with several parent joints.
/// All or nothing: on an exception both outputs are left as they were.
Model& buildModel(const std::string& filename, Model& model, RigidConstraintModelVector& constraint_models,
                  std::string& root_link_name, const std::vector<std::string>& parent_guidance = {},
                  bool verbose = false);
/// The same with the root link carried by `root_joint` named `root_joint_name` (non-empty).
Model& buildModel(const std::string& filename, const Model::JointModel& root_joint,
                  const std::string& root_joint_name, Model& model, RigidConstraintModelVector& constraint_models,
                  std::string& root_link_name, const std::vector<std::string>& parent_guidance = {},
                  bool verbose = false);

/// Adds the <visual> (VISUAL) or <collision> (COLLISION) elements of every link of the SDF file to
/// `geom_model`, on the links' BODY frames in `model` (built from the same file), named "<link>_<element>".
/// Boxes, cylinders, capsules, spheres, ellipsoids and planes become shapes, meshes BVH models; "package://"
/// and "model://" references are looked for in `package_dirs`, relative ones beside the file. The model is
/// only read. All or nothing on `geom_model`.
GeometryModel& buildGeom(const Model& model, const std::string& filename, GeometryType type,
                         GeometryModel& geom_model, const std::vector<std::string>& package_dirs = {},
                         std::shared_ptr<ostrel::MeshLoader> mesh_loader = nullptr);

}  // namespace sdf
}  // namespace velkor
