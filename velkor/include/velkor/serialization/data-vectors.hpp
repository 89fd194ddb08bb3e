#pragma once
// Binary buffers of the vectors that Data holds and hands out: 3-vectors and integers (declared with the
// standard containers), 6-row matrices and 6x6 matrices, all compiled once in velkor_default.

#include "skald/eigen.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/serialization/container-buffers.hpp"
#include "velkor/serialization/standard-containers.hpp"

VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::Data::Matrix6xVector);
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::Data::Matrix6Vector);
