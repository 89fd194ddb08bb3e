/*
 * Instantiates the binary archives, in growable and fixed buffers, of vectors of index vectors,
 * strings, booleans and integers.
 */
#include "velkor/serialization/container-buffers.hpp"

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecIndexVector);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecStdString);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecBool);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecInt);
