#pragma once
// What a serializer needs to know about the archive it is given, and the least room a stored value takes
// in it (which bounds a stored count against what the archive has left).

#include <Eigen/Core>
#include <boost/archive/binary_iarchive.hpp>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace skald {

/// The fewest bytes that one item of `bytes` bytes occupies in the archive: its size in a binary archive,
/// one character in text and XML archives.
template <typename Archive>
constexpr std::uint64_t minItemBytes(std::uint64_t bytes) {
  return std::is_base_of<boost::archive::binary_iarchive, Archive>::value ? bytes : 1;
}

/// The least one stored value of type T occupies once its type has been introduced (class information
/// comes once per type and is not counted): `bytes` in a binary archive, `tokens` numbers or strings in
/// a text or XML archive (one character at least each). The layout of a type specializes it beside its
/// serialize function; a type not listed counts one byte and one token.
template <typename T, typename Enable = void>
struct ArchivedSize {
  static constexpr std::uint64_t bytes = 1, tokens = 1;
};

/// Fixed-size matrices: their coefficients; a dynamic dimension: its stored 64-bit size.
template <typename S, int R, int C, int O, int MR, int MC>
struct ArchivedSize<Eigen::Matrix<S, R, C, O, MR, MC>> {
  static constexpr std::uint64_t dynamic_dims = (R == Eigen::Dynamic ? 1 : 0) + (C == Eigen::Dynamic ? 1 : 0);
  static constexpr std::uint64_t bytes =
      dynamic_dims > 0 ? dynamic_dims * sizeof(Eigen::DenseIndex) : std::uint64_t(R) * std::uint64_t(C) * sizeof(S);
  static constexpr std::uint64_t tokens = dynamic_dims > 0 ? dynamic_dims : std::uint64_t(R) * std::uint64_t(C);
};

/// Vectors and strings: their stored count or length.
template <typename U, typename A>
struct ArchivedSize<std::vector<U, A>> {
  static constexpr std::uint64_t bytes = 8, tokens = 1;
};
template <>
struct ArchivedSize<std::string> {
  static constexpr std::uint64_t bytes = 8, tokens = 1;
};

/// The least room of one stored T in `Archive`: bytes in a binary archive, characters in the others.
template <typename Archive, typename T>
constexpr std::uint64_t minArchivedSize() {
  return std::is_base_of<boost::archive::binary_iarchive, Archive>::value ? ArchivedSize<T>::bytes
                                                                           : ArchivedSize<T>::tokens;
}

}  // namespace skald
