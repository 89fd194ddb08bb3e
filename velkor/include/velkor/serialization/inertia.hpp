#pragma once
// Spatial inertias in archives: "mass" (a double), "lever" (the centre of mass, a bare array of 3 doubles),
// then "inertia", the rotational inertia about the centre of mass as a Symmetric3 object (its class preamble
// precedes the first one of an archive). Class version 0, never tracked.

#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/nvp.hpp>
#include <vector>

#include "skald/archive-traits.hpp"
#include "skald/binary.hpp"
#include "skald/class-version.hpp"
#include "skald/text-numbers.hpp"
#include "skald/vector.hpp"
#include "velkor/serialization/symmetric3.hpp"
#include "velkor/spatial/inertia.hpp"

namespace boost {
namespace serialization {

template <class Archive, typename Scalar, int Options>
void serialize(Archive& ar, velkor::InertiaTpl<Scalar, Options>& I, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::InertiaTpl");
  ar& make_nvp("mass", I.mass());
  skald::serializeArray(ar, "lever", I.lever().data(), 3);
  ar& make_nvp("inertia", I.inertia());
}

}  // namespace serialization
}  // namespace boost

namespace velkor {
namespace serialization {

typedef std::vector<Inertia, Eigen::aligned_allocator<Inertia>> StdVecInertia;
}  // namespace serialization
}  // namespace velkor

namespace skald {
/// A stored Inertia: its mass, lever and the six coefficients of the rotational inertia, 10 scalars.
template <typename S, int O>
struct ArchivedSize<velkor::InertiaTpl<S, O>> {
  static constexpr std::uint64_t bytes = 10 * sizeof(S), tokens = 10;
};
}  // namespace skald

// The buffers of the vector of inertias, compiled once in velkor_default (src/serialization).
#include "velkor/serialization/standard-containers.hpp"
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecInertia);
