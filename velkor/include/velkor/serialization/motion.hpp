#pragma once
// Motion in archives: "linear" then "angular", three doubles each (two 24-byte blocks in binary
// archives). Class information saved, version 0 (newer versions are refused), not tracked. Force has the
// same layout (force.hpp).

#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/nvp.hpp>
#include <vector>

#include "velkor/serialization/binary.hpp"
#include "velkor/serialization/archive-traits.hpp"
#include "velkor/serialization/class-version.hpp"
#include "velkor/serialization/standard-containers.hpp"
#include "velkor/serialization/vector.hpp"
#include "velkor/spatial/motion.hpp"

namespace boost {
namespace serialization {

template <class Archive, typename Scalar, int Options>
void serialize(Archive& ar, velkor::MotionTpl<Scalar, Options>& m, const unsigned int version) {
  velkor::serialization::checkClassVersion<Archive>(version, "velkor::MotionTpl");
  ar& make_nvp("linear", make_array(m.toVector().data(), 3));
  ar& make_nvp("angular", make_array(m.toVector().data() + 3, 3));
}

}  // namespace serialization
}  // namespace boost

namespace velkor {
namespace serialization {
/// A stored Motion: its six coefficients, 6 scalars.
template <typename S, int O>
struct ArchivedSize<MotionTpl<S, O>> {
  static constexpr std::uint64_t bytes = 6 * sizeof(S), tokens = 6;
};

typedef std::vector<Motion, Eigen::aligned_allocator<Motion>> StdVecMotion;
}  // namespace serialization
}  // namespace velkor

VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecMotion);
