// Binary archives of a Data, and of its vectors of 6-row matrices, in growable and fixed buffers.
#include "velkor/serialization/data-vectors.hpp"
#include "velkor/serialization/data.hpp"

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Data);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Data::Matrix6xVector);
