#pragma once
// Strings in archives: the archive library's own layout, unchanged (binary: the length as 8 bytes, then
// the characters; text: the length, one space, the characters; XML: the characters as element content).
// The library sizes a string to its stored length before it reads a character, so a crafted length would
// have it allocate and clear gigabytes before the read fails. serializeString checks the length against
// what the archive has left first. Every string of a layout goes through it: string fields, vectors of
// names (the overload below) and the keys of named maps (map.hpp).

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "skald/archive-traits.hpp"
#include "skald/class-version.hpp"
#include "skald/load-budget.hpp"

namespace skald {

/// Saves `s` as the archive library does; loads it with its length checked before the string is sized.
template <class Archive>
void serializeString(Archive& ar, const char* name, std::string& s) {
  constexpr bool binary = std::is_base_of<boost::archive::binary_iarchive, Archive>::value;
  constexpr bool text = std::is_base_of<boost::archive::text_iarchive, Archive>::value;
  if constexpr (Archive::is_saving::value || !(binary || text)) {
    // XML content has no stored length: the characters read are those present.
    ar& boost::serialization::make_nvp(name, s);
  } else {
    std::size_t length = 0;
    ar >> length;
    checkArchiveCount(length, 1);
    std::string loaded(length, '\0');
    if constexpr (binary) {
      if (length > 0) ar.load_binary(&loaded[0], length);
    } else {
      readArchiveCharacters(&loaded[0], length);
    }
    s.swap(loaded);
  }
}

}  // namespace skald

namespace boost {
namespace serialization {

/// Vectors of strings: the archive library's layout (count, item version, one "item" per string), each
/// string through serializeString, the count bounded by the least one stored string takes.
template <class Archive>
inline void serialize(Archive& ar, std::vector<std::string, std::allocator<std::string>>& v,
                      const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "std::vector");
  if constexpr (Archive::is_saving::value) {
    stl::save_collection<Archive, std::vector<std::string>>(ar, v);
  } else {
    const library_version_type library_version(ar.get_library_version());
    item_version_type item_version(0);
    collection_size_type count;
    ar >> BOOST_SERIALIZATION_NVP(count);
    if (library_version_type(3) < library_version) ar >> BOOST_SERIALIZATION_NVP(item_version);
    skald::checkArchiveCount(count, skald::minItemBytes<Archive>(sizeof(std::size_t)));
    std::vector<std::string> loaded(count);
    for (std::string& s : loaded) skald::serializeString(ar, "item", s);
    v.swap(loaded);
  }
}

}  // namespace serialization
}  // namespace boost
