#pragma once
// Binary buffers of the index, string, flag and integer containers that models and data hand out,
// compiled once in velkor_default (see standard-containers.hpp for the vectors of scalars and indices).

#include <cstddef>
#include <string>
#include <vector>


#include "velkor/serialization/standard-containers.hpp"

namespace velkor {
namespace serialization {
typedef std::vector<std::vector<std::size_t>> StdVecIndexVector;
typedef std::vector<std::string> StdVecStdString;
typedef std::vector<bool> StdVecBool;
typedef std::vector<int> StdVecInt;
typedef std::vector<std::vector<int>> StdVecIntVector;
}  // namespace serialization
}  // namespace velkor

VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecIndexVector);
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecStdString);
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecBool);
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecInt);
