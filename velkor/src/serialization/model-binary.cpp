// Binary archives of a model: files, growable and fixed buffers.
#include "velkor/serialization/model.hpp"

namespace velkor {
namespace serialization {
template void saveToBinary<Model>(const Model&, const std::string&);
template void loadFromBinary<Model>(Model&, const std::string&);
}  // namespace serialization
}  // namespace velkor

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Model);
