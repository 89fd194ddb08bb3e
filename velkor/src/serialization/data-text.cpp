// Text archives of a Data (files, strings and pickles) and the pickled state of a joint data: a Data's text
// archive holds its joint datas, so one unit instantiates the joint data layout for text archives once.
#include "skald/archive.hpp"
#include "velkor/serialization/data.hpp"
#include "velkor/serialization/joint-data.hpp"
#include "velkor/serialization/joint-model-archive.hpp"

template void skald::saveToText<velkor::Data>(const velkor::Data&, const std::string&);
template void skald::loadFromText<velkor::Data>(velkor::Data&, const std::string&);
template std::string skald::saveToString<velkor::Data>(const velkor::Data&);
template void skald::loadFromString<velkor::Data>(velkor::Data&, std::string_view);

namespace velkor {
namespace serialization {
std::string jointDataToString(const JointData& joint) { return skald::saveToString(joint); }

void jointDataFromString(JointData& joint, const std::string& text) { skald::loadFromString(joint, text); }
}  // namespace serialization
}  // namespace velkor
