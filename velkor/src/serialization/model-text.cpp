// Text archives of a model: files, strings and pickles.
#include "velkor/serialization/model.hpp"

namespace velkor {
namespace serialization {
template void saveToText<Model>(const Model&, const std::string&);
template void loadFromText<Model>(Model&, const std::string&);
template std::string saveToString<Model>(const Model&);
template void loadFromString<Model>(Model&, const std::string&);
}  // namespace serialization
}  // namespace velkor
