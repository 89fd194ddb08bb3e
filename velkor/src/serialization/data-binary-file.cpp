// Binary files of a Data.
#include "velkor/serialization/data.hpp"

namespace velkor {
namespace serialization {
template void saveToBinary<Data>(const Data&, const std::string&);
template void loadFromBinary<Data>(Data&, const std::string&);
}  // namespace serialization
}  // namespace velkor
