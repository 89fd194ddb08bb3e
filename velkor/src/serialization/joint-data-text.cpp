// The pickled state of the joint data classes: one joint data as a text archive.
#include "velkor/serialization/archive.hpp"
#include "velkor/serialization/joint-data.hpp"
#include "velkor/serialization/joint-model-archive.hpp"

namespace velkor {
namespace serialization {

std::string jointDataToString(const JointData& joint) { return saveToString(joint); }

void jointDataFromString(JointData& joint, const std::string& text) { loadFromString(joint, text); }

}  // namespace serialization
}  // namespace velkor
