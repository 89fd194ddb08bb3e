/*
 * Instantiates the binary buffer archives of standard vectors whose elements are double matrices,
 * boolean vectors, doubles, indices and 3-vectors.
 */
#include "velkor/serialization/standard-containers.hpp"

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecMatrixXd);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecVectorXb);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecDouble);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecIndex);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecVector3);
