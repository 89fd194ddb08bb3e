// Binary archives of a model: files, growable and fixed buffers.
#include "velkor/serialization/model.hpp"

template void skald::saveToBinary<velkor::Model>(const velkor::Model&, const std::string&);
template void skald::loadFromBinary<velkor::Model>(velkor::Model&, const std::string&);

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Model);
