// Text archives of a Data (files, strings and pickles) and the pickled state of a joint data: a Data's text
// archive holds its joint datas, so one unit instantiates the joint data layout for text archives once.
#include "velkor/serialization/archive.hpp"
#include "velkor/serialization/data.hpp"
#include "velkor/serialization/joint-data.hpp"
#include "velkor/serialization/joint-model-archive.hpp"

namespace velkor {
namespace serialization {
template void saveToText<Data>(const Data&, const std::string&);
template void loadFromText<Data>(Data&, const std::string&);
template std::string saveToString<Data>(const Data&);
template void loadFromString<Data>(Data&, const std::string&);

std::string jointDataToString(const JointData& joint) { return saveToString(joint); }

void jointDataFromString(JointData& joint, const std::string& text) { loadFromString(joint, text); }
}  // namespace serialization
}  // namespace velkor
