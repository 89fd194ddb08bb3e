#pragma once
// SRDF reader, model half: named reference configurations (<group_state>) and rotor parameters
// (<rotor_params>). Both edit the caller's model all or nothing: on an exception it is left as it was.

#include <istream>
#include <string>

#include "velkor/multibody/model.hpp"

namespace velkor {
namespace srdf {

/// Opens an SRDF file for reading. The file name (the last path component) must end in ".srdf", else
/// std::invalid_argument "<file> does not have the right extension."; a file that cannot be opened gives
/// "<file> does not seem to be a valid file.".
void openSrdfFile(std::ifstream& stream, const std::string& filename);

/// Stores each <group_state> of the document as model.referenceConfigurations[name]: the neutral
/// configuration with the listed joints' values written in. A joint value of the wrong count, or a value
/// text that is not a list of numbers, raises std::invalid_argument naming the group and the joint.
/// Quaternion and (cos, sin) parts are normalised. `source` names the document in messages.
void loadReferenceConfigurations(Model& model, std::istream& stream, bool verbose = false,
                                 const std::string& source = "SRDF string");
void loadReferenceConfigurations(Model& model, const std::string& filename, bool verbose = false);

/// Reads the first <rotor_params>: for each listed joint of one tangent dimension, rotorInertia = mass,
/// rotorGearRatio = gear_ratio, and armature holds mass * gear_ratio^2 in place of the reflected inertia of
/// an earlier load (so that loading twice gives the same armature). Returns true.
bool loadRotorParameters(Model& model, const std::string& filename, bool verbose = false);

}  // namespace srdf
}  // namespace velkor
