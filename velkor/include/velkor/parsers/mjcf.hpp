#pragma once
// MJCF reader: bodies, joints (hinge, slide, ball, free), inertials, default classes, compiler settings and
// includes, over Boost.PropertyTree.

#include <string>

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

}  // namespace mjcf
}  // namespace velkor
