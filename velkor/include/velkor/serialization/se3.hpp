#pragma once
// Placements in archives: "translation" (3 doubles), then "rotation" (the 9 coefficients of R, column after
// column), each a bare array (one raw block in binary archives, "item" elements in XML). The translation
// comes first although R comes first in memory. Class version 0, never tracked (no pointer to a placement
// is ever serialized).

#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/nvp.hpp>
#include <vector>

#include "skald/archive-traits.hpp"
#include "skald/binary.hpp"
#include "skald/class-version.hpp"
#include "skald/text-numbers.hpp"
#include "skald/vector.hpp"
#include "velkor/spatial/se3.hpp"

namespace boost {
namespace serialization {

template <class Archive, typename Scalar, int Options>
void serialize(Archive& ar, velkor::SE3Tpl<Scalar, Options>& M, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::SE3Tpl");
  skald::serializeArray(ar, "translation", M.translation().data(), 3);
  skald::serializeArray(ar, "rotation", M.rotation().data(), 9);
}

}  // namespace serialization
}  // namespace boost

namespace velkor {
namespace serialization {

typedef std::vector<SE3, Eigen::aligned_allocator<SE3>> StdVecSE3;
}  // namespace serialization
}  // namespace velkor

namespace skald {
/// A stored SE3: its translation and rotation, 12 scalars.
template <typename S, int O>
struct ArchivedSize<velkor::SE3Tpl<S, O>> {
  static constexpr std::uint64_t bytes = 12 * sizeof(S), tokens = 12;
};
}  // namespace skald

// The buffers of the vector of placements, compiled once in velkor_default (src/serialization).
#include "velkor/serialization/standard-containers.hpp"
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecSE3);
