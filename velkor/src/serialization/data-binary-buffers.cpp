// Binary archives of a Data in growable and fixed buffers.
#include "velkor/serialization/data.hpp"

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::Data);
