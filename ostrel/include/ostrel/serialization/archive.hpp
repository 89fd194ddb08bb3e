#pragma once
// The ten archive operations of a serializable collision type T: text file, string, XML file, binary file
// and byte buffer, each a save and a load, over the archive layer (skald): doubles written as
// the archive library writes them, inf and nan read back by every load, loads that fill a fresh object
// and replace the target only on success, counts checked against what the archive can still hold, saves
// into the file named (skald/files.hpp).
//
// Each collision type instantiates the operations once, in the collision library (see
// OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS), so that every module of the process reads and writes it through
// the same serializers.

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/core/demangle.hpp>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

#include "skald/archive.hpp"
#include "skald/binary.hpp"
#include "skald/input-archives.hpp"

namespace ostrel {
namespace serialization {

namespace internal {

/// The error of an empty XML tag name, located as the collision library locates its checks.
[[noreturn]] inline void emptyTagName(const char* signature, const std::type_info& type, int line) {
  std::ostringstream ss;
  ss << "From file: ostrel/serialization/archive\n"
     << "in function: " << signature << "[T = " << boost::core::demangle(type.name()) << "]\n"
     << "at line: " << line << "\n"
     << "message: Tag name should not be empty.\n";
  throw std::invalid_argument(ss.str());
}

/// An empty file name is refused before anything is written.
inline void checkFileName(const std::string& filename) {
  if (filename.empty()) skald::internal::openFailure(filename);
}

}  // namespace internal

template <typename T>
void saveToText(const T& object, const std::string& filename) {
  internal::checkFileName(filename);
  skald::saveToText(object, filename);
}

template <typename T>
void loadFromText(T& object, const std::string& filename) {
  skald::loadFromText(object, filename);
}

/// The text archive of `object`, header included, with the line break that closing the archive writes.
template <typename T>
std::string saveToString(const T& object) {
  return skald::saveToString(object);
}

template <typename T>
void loadFromString(T& object, const std::string& text) {
  skald::loadFromString(object, text);
}

/// loadFromString of characters held elsewhere (a pickle's str), read where they are.
template <typename T>
void loadFromStringView(T& object, std::string_view text) {
  skald::loadFromString(object, text);
}

/// The object as one element named `tag_name`; an empty name is refused before any file is touched.
template <typename T>
void saveToXML(const T& object, const std::string& filename, const std::string& tag_name) {
  if (tag_name.empty())
    internal::emptyTagName(
        "void __cdecl ostrel::serialization::saveToXML(const T &, const std::string &, const std::string &) ",
        typeid(T), 205);
  internal::checkFileName(filename);
  skald::saveToXML(object, filename, tag_name);
}

template <typename T>
void loadFromXML(T& object, const std::string& filename, const std::string& tag_name) {
  if (tag_name.empty())
    internal::emptyTagName(
        "void __cdecl ostrel::serialization::loadFromXML(T &, const std::string &, const std::string &) ",
        typeid(T), 175);
  skald::loadFromXML(object, filename, tag_name);
}

template <typename T>
void saveToBinary(const T& object, const std::string& filename) {
  internal::checkFileName(filename);
  skald::internal::writeFile(filename, [&](std::ostream& os) {
    boost::archive::binary_oarchive oa(os);
    oa << object;
  });
}

template <typename T>
void loadFromBinary(T& object, const std::string& filename) {
  std::ifstream ifs(filename.c_str(), std::ios::binary);
  if (!ifs) skald::internal::openFailure(filename);
  skald::internal::checkBinarySignature(ifs);
  skald::internal::readInto(object, ifs, [](std::istream& is, T& loaded) {
    skald::BinaryInputArchive ia(is);
    ia >> loaded;
  });
}

/// Appends one binary archive of `object` after the readable bytes of `buffer`; a failed save removes
/// what it wrote.
template <typename T>
void saveToBuffer(const T& object, boost::asio::streambuf& buffer) {
  skald::saveToBinary(object, buffer);
}

/// Reads one binary archive from the front of `buffer`; a failed load consumes nothing.
template <typename T>
void loadFromBuffer(T& object, boost::asio::streambuf& buffer) {
  skald::loadFromBinary(object, buffer);
}

}  // namespace serialization
}  // namespace ostrel

/// In a header: the operations of T are instantiated in the collision library, not in the includer.
#define OSTREL_DECLARE_ARCHIVE_OPERATIONS(T)                                                                       \
  namespace ostrel {                                                                                            \
  namespace serialization {                                                                                     \
  extern template void saveToText<T>(const T&, const std::string&);                                             \
  extern template void loadFromText<T>(T&, const std::string&);                                                 \
  extern template std::string saveToString<T>(const T&);                                                        \
  extern template void loadFromString<T>(T&, const std::string&);                                               \
  extern template void loadFromStringView<T>(T&, std::string_view);                                             \
  extern template void saveToXML<T>(const T&, const std::string&, const std::string&);                          \
  extern template void loadFromXML<T>(T&, const std::string&, const std::string&);                              \
  extern template void saveToBinary<T>(const T&, const std::string&);                                           \
  extern template void loadFromBinary<T>(T&, const std::string&);                                               \
  extern template void saveToBuffer<T>(const T&, boost::asio::streambuf&);                                      \
  extern template void loadFromBuffer<T>(T&, boost::asio::streambuf&);                                          \
  }                                                                                                             \
  }

/// In one source file of the collision library, after the layout of T.
#define OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(T)                                                                   \
  namespace ostrel {                                                                                            \
  namespace serialization {                                                                                     \
  template void saveToText<T>(const T&, const std::string&);                                                    \
  template void loadFromText<T>(T&, const std::string&);                                                        \
  template std::string saveToString<T>(const T&);                                                               \
  template void loadFromString<T>(T&, const std::string&);                                                      \
  template void loadFromStringView<T>(T&, std::string_view);                                                    \
  template void saveToXML<T>(const T&, const std::string&, const std::string&);                                 \
  template void loadFromXML<T>(T&, const std::string&, const std::string&);                                     \
  template void saveToBinary<T>(const T&, const std::string&);                                                  \
  template void loadFromBinary<T>(T&, const std::string&);                                                      \
  template void saveToBuffer<T>(const T&, boost::asio::streambuf&);                                             \
  template void loadFromBuffer<T>(T&, boost::asio::streambuf&);                                                 \
  }                                                                                                             \
  }
