// Binary archives of a Data, in files and in growable and fixed buffers, and of its vectors of 6-row and
// 6x6 matrices. Files and buffers share the binary archive classes: one unit instantiates the Data layout
// for them once.
#include "velkor/serialization/data-vectors.hpp"
#include "velkor/serialization/data.hpp"

namespace velkor {
namespace serialization {
template void saveToBinary<Data>(const Data&, const std::string&);
template void loadFromBinary<Data>(Data&, const std::string&);
}  // namespace serialization
}  // namespace velkor

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Data);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Data::Matrix6xVector);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Data::Matrix6Vector);
