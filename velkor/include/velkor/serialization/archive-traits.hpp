#pragma once
// What a serializer needs to know about the archive it is given.

#include <boost/archive/binary_iarchive.hpp>
#include <cstdint>
#include <type_traits>

namespace velkor {
namespace serialization {

/// The fewest bytes that one item of `bytes` bytes occupies in the archive: its size in a binary archive,
/// one character in text and XML archives.
template <typename Archive>
constexpr std::uint64_t minItemBytes(std::uint64_t bytes) {
  return std::is_base_of<boost::archive::binary_iarchive, Archive>::value ? bytes : 1;
}

}  // namespace serialization
}  // namespace velkor
