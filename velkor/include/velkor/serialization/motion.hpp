#pragma once
// Motion in archives: "linear" then "angular", three doubles each (two 24-byte blocks in binary
// archives). Class information saved, version 0 (newer versions are refused), not tracked. Force has the
// same layout (force.hpp).

#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/nvp.hpp>
#include <vector>

#include "skald/archive-traits.hpp"
#include "skald/binary.hpp"
#include "skald/class-version.hpp"
#include "skald/text-numbers.hpp"
#include "skald/vector.hpp"
#include "velkor/serialization/standard-containers.hpp"
#include "velkor/spatial/motion.hpp"

namespace boost {
namespace serialization {

template <class Archive, typename Scalar, int Options>
void serialize(Archive& ar, velkor::MotionTpl<Scalar, Options>& m, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::MotionTpl");
  skald::serializeArray(ar, "linear", m.toVector().data(), 3);
  skald::serializeArray(ar, "angular", m.toVector().data() + 3, 3);
}

}  // namespace serialization
}  // namespace boost

namespace velkor {
namespace serialization {

typedef std::vector<Motion, Eigen::aligned_allocator<Motion>> StdVecMotion;
}  // namespace serialization
}  // namespace velkor

namespace skald {
/// A stored Motion: its six coefficients, 6 scalars.
template <typename S, int O>
struct ArchivedSize<velkor::MotionTpl<S, O>> {
  static constexpr std::uint64_t bytes = 6 * sizeof(S), tokens = 6;
};
}  // namespace skald

VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecMotion);
