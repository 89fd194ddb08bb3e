#pragma once
// Force in archives: "linear" (the force) then "angular" (the torque), three doubles each (two 24-byte
// blocks in binary archives), as a Motion. Class information saved, version 0 (newer versions are
// refused), not tracked.

#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/nvp.hpp>
#include <vector>

#include "skald/archive-traits.hpp"
#include "skald/binary.hpp"
#include "skald/class-version.hpp"
#include "skald/text-numbers.hpp"
#include "skald/vector.hpp"
#include "velkor/serialization/standard-containers.hpp"
#include "velkor/spatial/force.hpp"

namespace boost {
namespace serialization {

template <class Archive, typename Scalar, int Options>
void serialize(Archive& ar, velkor::ForceTpl<Scalar, Options>& f, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::ForceTpl");
  skald::serializeArray(ar, "linear", f.toVector().data(), 3);
  skald::serializeArray(ar, "angular", f.toVector().data() + 3, 3);
}

}  // namespace serialization
}  // namespace boost

namespace velkor {
namespace serialization {

typedef std::vector<Force, Eigen::aligned_allocator<Force>> StdVecForce;
}  // namespace serialization
}  // namespace velkor

namespace skald {
/// A stored Force: its six coefficients, 6 scalars.
template <typename S, int O>
struct ArchivedSize<velkor::ForceTpl<S, O>> {
  static constexpr std::uint64_t bytes = 6 * sizeof(S), tokens = 6;
};
}  // namespace skald

VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecForce);
