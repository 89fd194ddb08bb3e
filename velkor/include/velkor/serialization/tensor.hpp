#pragma once
// Three-index tensors in archives: "dimensions" (an object holding "elems", the count 3 and the three
// 64-bit sizes), then "data", the coefficients in storage order as one array. Stored sizes are checked
// against what the archive has left before the tensor is sized.

#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <cstdint>
#include <limits>
#include <unsupported/Eigen/CXX11/Tensor>

#include "skald/archive-traits.hpp"
#include "skald/class-version.hpp"
#include "skald/load-budget.hpp"
#include "skald/text-numbers.hpp"

namespace boost {
namespace serialization {

template <class Archive, typename Index, int N>
void serialize(Archive& ar, Eigen::DSizes<Index, N>& dims, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "Eigen::DSizes");
  ar& make_nvp("elems", *reinterpret_cast<Index(*)[N]>(dims.data()));
}

template <class Archive, typename Scalar, int Options, typename Index>
void save(Archive& ar, const Eigen::Tensor<Scalar, 3, Options, Index>& t, const unsigned int) {
  Eigen::DSizes<Index, 3> dimensions = t.dimensions();
  ar& BOOST_SERIALIZATION_NVP(dimensions);
  skald::serializeArray(ar, "data", t.data(), static_cast<std::size_t>(t.size()));
}

template <class Archive, typename Scalar, int Options, typename Index>
void load(Archive& ar, Eigen::Tensor<Scalar, 3, Options, Index>& t, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "Eigen::Tensor");
  Eigen::DSizes<Index, 3> dimensions;
  ar >> BOOST_SERIALIZATION_NVP(dimensions);
  std::uint64_t count = 1;
  for (int i = 0; i < 3; ++i) {
    if (dimensions[i] < 0 ||
        (dimensions[i] > 0 && count > std::numeric_limits<std::uint64_t>::max() / static_cast<std::uint64_t>(dimensions[i])))
      throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
    count *= static_cast<std::uint64_t>(dimensions[i]);
  }
  skald::checkArchiveCount(count, skald::minItemBytes<Archive>(sizeof(Scalar)));
  t.resize(dimensions);
  skald::serializeArray(ar, "data", t.data(), static_cast<std::size_t>(t.size()));
}

template <class Archive, typename Scalar, int Options, typename Index>
void serialize(Archive& ar, Eigen::Tensor<Scalar, 3, Options, Index>& t, const unsigned int version) {
  split_free(ar, t, version);
}

}  // namespace serialization
}  // namespace boost
