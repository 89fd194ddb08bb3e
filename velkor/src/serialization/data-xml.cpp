// XML archives of a Data.
#include "velkor/serialization/data.hpp"

namespace velkor {
namespace serialization {
template void saveToXML<Data>(const Data&, const std::string&, const std::string&);
template void loadFromXML<Data>(Data&, const std::string&, const std::string&);
}  // namespace serialization
}  // namespace velkor
