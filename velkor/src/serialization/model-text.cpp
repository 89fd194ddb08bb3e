// Text archives of a model (files, strings and pickles) and the pickled state of a joint model: a model's text
// archive holds its joint models, so one unit instantiates the joint model layout for text archives once.
#include "velkor/serialization/joint-model-archive.hpp"

#include "velkor/serialization/archive.hpp"
#include "velkor/serialization/joints.hpp"
#include "velkor/serialization/model.hpp"

namespace velkor {
namespace serialization {
template void saveToText<Model>(const Model&, const std::string&);
template void loadFromText<Model>(Model&, const std::string&);
template std::string saveToString<Model>(const Model&);
template void loadFromString<Model>(Model&, const std::string&);

std::string jointModelToString(const JointModel& joint) { return saveToString(joint); }

void jointModelFromString(JointModel& joint, const std::string& text) { loadFromString(joint, text); }
}  // namespace serialization
}  // namespace velkor
