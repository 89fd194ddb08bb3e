// Binary archives of a Data, in files and in growable and fixed buffers, and of its vectors of 6-row and
// 6x6 matrices. Files and buffers share the binary archive classes: one unit instantiates the Data layout
// for them once.
#include "velkor/serialization/data-vectors.hpp"
#include "velkor/serialization/data.hpp"

template void skald::saveToBinary<velkor::Data>(const velkor::Data&, const std::string&);
template void skald::loadFromBinary<velkor::Data>(velkor::Data&, const std::string&);

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Data);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Data::Matrix6xVector);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Data::Matrix6Vector);
