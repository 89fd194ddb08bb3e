#pragma once
// Symmetric3 in archives: "data", its six stored coefficients (d0 ... d5, the lower triangle row by row)
// as one array (one 48-byte block in binary archives). Class information saved, version 0 (newer
// versions are refused), not tracked.

#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/nvp.hpp>
#include <vector>

#include "skald/archive-traits.hpp"
#include "skald/binary.hpp"
#include "skald/class-version.hpp"
#include "skald/text-numbers.hpp"
#include "skald/vector.hpp"
#include "velkor/serialization/standard-containers.hpp"
#include "velkor/spatial/symmetric3.hpp"

namespace boost {
namespace serialization {

template <class Archive, typename Scalar, int Options>
void serialize(Archive& ar, velkor::Symmetric3Tpl<Scalar, Options>& S, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::Symmetric3Tpl");
  skald::serializeArray(ar, "data", S.data().data(), 6);
}

}  // namespace serialization
}  // namespace boost

namespace velkor {
namespace serialization {

typedef std::vector<Symmetric3, Eigen::aligned_allocator<Symmetric3>> StdVecSymmetric3;
}  // namespace serialization
}  // namespace velkor

namespace skald {
/// A stored Symmetric3: its six coefficients, 6 scalars.
template <typename S, int O>
struct ArchivedSize<velkor::Symmetric3Tpl<S, O>> {
  static constexpr std::uint64_t bytes = 6 * sizeof(S), tokens = 6;
};
}  // namespace skald

VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecSymmetric3);
