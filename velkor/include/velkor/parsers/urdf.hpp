#pragma once
// URDF reader: a robot description read through urdfdom and reported to a model-building visitor.

#include <string>

#include "velkor/multibody/model.hpp"
#include "velkor/parsers/urdf/model-visitor.hpp"

namespace velkor {
namespace urdf {

namespace details {
/// Reads the URDF file `filename` and reports its tree to `visitor`: the robot's name, the root link, then
/// each joint with its child link, depth first (the children of a link in the order urdfdom keeps them: by
/// joint name). With `mimic`, a joint with a <mimic> element becomes a mimic joint; it is reported once the
/// joint it mimics has been reported, wherever that joint lies in the tree. Throws std::invalid_argument
/// naming the file and the element on any malformed or non-finite input.
void parseRootTree(const std::string& filename, UrdfVisitorBase& visitor, bool mimic);
/// The same for a URDF document held in a string.
void parseRootTreeFromXML(const std::string& xml, UrdfVisitorBase& visitor, bool mimic);
}  // namespace details

/// Builds the tree of the URDF file into `model` (appended under the universe). All or nothing: on an
/// exception the model is left as it was.
Model& buildModel(const std::string& filename, Model& model, bool mimic = false);
/// The same with the root link carried by `root_joint`, named `root_joint_name` (which must be non-empty and
/// not yet a joint of the model).
Model& buildModel(const std::string& filename, const Model::JointModel& root_joint,
                  const std::string& root_joint_name, Model& model, bool mimic = false);
/// The same two for a URDF document held in a string.
Model& buildModelFromXML(const std::string& xml, Model& model, bool mimic = false);
Model& buildModelFromXML(const std::string& xml, const Model::JointModel& root_joint,
                         const std::string& root_joint_name, Model& model, bool mimic = false);

}  // namespace urdf
}  // namespace velkor
