// Text archives of a model (files, strings and pickles) and the pickled state of a joint model: a model's text
// archive holds its joint models, so one unit instantiates the joint model layout for text archives once.
#include "velkor/serialization/joint-model-archive.hpp"

#include "skald/archive.hpp"
#include "velkor/serialization/joints.hpp"
#include "velkor/serialization/model.hpp"

template void skald::saveToText<velkor::Model>(const velkor::Model&, const std::string&);
template void skald::loadFromText<velkor::Model>(velkor::Model&, const std::string&);
template std::string skald::saveToString<velkor::Model>(const velkor::Model&);
template void skald::loadFromString<velkor::Model>(velkor::Model&, std::string_view);

namespace velkor {
namespace serialization {
std::string jointModelToString(const JointModel& joint) { return skald::saveToString(joint); }

void jointModelFromString(JointModel& joint, const std::string& text) { skald::loadFromString(joint, text); }
}  // namespace serialization
}  // namespace velkor
