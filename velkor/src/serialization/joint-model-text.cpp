/*
 * Turns a joint model into a text archive held in a string and back; loading fills the joint the
 * caller passes.
 */
#include "velkor/serialization/joint-model-archive.hpp"

#include "velkor/serialization/archive.hpp"
#include "velkor/serialization/joints.hpp"

namespace velkor {
namespace serialization {

std::string jointModelToString(const JointModel& joint) { return saveToString(joint); }

void jointModelFromString(JointModel& joint, const std::string& text) { loadFromString(joint, text); }

}  // namespace serialization
}  // namespace velkor
