#pragma once
// Binary buffers of the standard containers that the bindings hand out, compiled once in velkor_default
// (so that each serializer is registered in one library of the process).

#include <Eigen/Core>
#include <cstddef>
#include <vector>

#include "skald/binary.hpp"
#include "skald/eigen.hpp"
#include "skald/vector.hpp"

#define VELKOR_SERIALIZATION_BINARY_BUFFERS(PREFIX, T)                                              \
  PREFIX template void skald::saveToBinary<T>(const T&, boost::asio::streambuf&); \
  PREFIX template void skald::loadFromBinary<T>(T&, boost::asio::streambuf&);     \
  PREFIX template void skald::saveToBinary<T>(const T&, skald::StaticBuffer&);    \
  PREFIX template void skald::loadFromBinary<T>(T&, skald::StaticBuffer&)

namespace velkor {
namespace serialization {
typedef std::vector<Eigen::MatrixXd> StdVecMatrixXd;
typedef std::vector<Eigen::Matrix<bool, Eigen::Dynamic, 1>> StdVecVectorXb;
typedef std::vector<double> StdVecDouble;
typedef std::vector<std::size_t> StdVecIndex;
typedef std::vector<Eigen::Vector3d, Eigen::aligned_allocator<Eigen::Vector3d>> StdVecVector3;
}  // namespace serialization
}  // namespace velkor

VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecMatrixXd);
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecVectorXb);
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecDouble);
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecIndex);
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecVector3);
