#pragma once
// The archive library reads the length of its header's signature and sizes a string to it before it
// compares the signature: a crafted length would make it allocate gigabytes. Every archive it writes starts
// with the length 22 ("serialization::archive"), as a decimal token in text archives and as an 8-byte
// integer in binary archives; the loads refuse any other length before the library reads the header. An
// archive too short to hold the length is left to the library, which fails on it with its stream error.

#include <boost/archive/archive_exception.hpp>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <istream>
#include <string>
#include <string_view>

#include "skald/view-buffer.hpp"

namespace skald {
namespace internal {

constexpr std::uint64_t kSignatureLength = 22;

[[noreturn]] inline void invalidSignature() {
  throw boost::archive::archive_exception(boost::archive::archive_exception::invalid_signature);
}

/// Reads the first token of `is` and puts the read position back.
inline void checkTextSignature(std::istream& is) {
  const std::istream::pos_type start = is.tellg();
  std::string token;
  const bool read = static_cast<bool>(is >> std::setw(8) >> token);
  is.clear();
  is.seekg(start);
  if (read && token != std::to_string(kSignatureLength)) invalidSignature();
}

inline void checkTextSignature(std::string_view text) {
  ViewBuffer buffer(text.data(), text.size());
  std::istream is(&buffer);
  checkTextSignature(is);
}

/// `bytes`: the first `available` bytes of a binary archive.
inline void checkBinarySignature(const char* bytes, std::size_t available) {
  std::uint64_t length = 0;
  if (bytes == nullptr || available < sizeof(length)) return;
  std::memcpy(&length, bytes, sizeof(length));
  if (length != kSignatureLength) invalidSignature();
}

/// Reads the first 8 bytes of `is` and puts the read position back.
inline void checkBinarySignature(std::istream& is) {
  const std::istream::pos_type start = is.tellg();
  char bytes[8];
  is.read(bytes, sizeof(bytes));
  const std::size_t got = static_cast<std::size_t>(is.gcount());
  is.clear();
  is.seekg(start);
  checkBinarySignature(bytes, got);
}

}  // namespace internal
}  // namespace skald
