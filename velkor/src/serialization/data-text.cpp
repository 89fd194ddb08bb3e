// Text archives of a Data: files, strings and pickles.
#include "velkor/serialization/data.hpp"

namespace velkor {
namespace serialization {
template void saveToText<Data>(const Data&, const std::string&);
template void loadFromText<Data>(Data&, const std::string&);
template std::string saveToString<Data>(const Data&);
template void loadFromString<Data>(Data&, const std::string&);
}  // namespace serialization
}  // namespace velkor
