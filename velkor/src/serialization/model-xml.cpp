// XML archives of a model.
#include "velkor/serialization/model.hpp"

namespace velkor {
namespace serialization {
template void saveToXML<Model>(const Model&, const std::string&, const std::string&);
template void loadFromXML<Model>(Model&, const std::string&, const std::string&);
}  // namespace serialization
}  // namespace velkor
