#pragma once
// The numbers of text and XML archives written by the C++ library's conversion instead of a formatted stream
// output apiece (about a fifth of the time: a Data of a few hundred joints holds millions). The text is the
// archive library's own, byte for byte: in scientific notation with 17 significant digits, each after one
// space (text) or as an "item" element on its own line (XML); the non-finite ones still go through the
// archive and its facets. The reading side is readArchiveDoubles and readXmlArchiveDoubles (load-budget.hpp);
// serializeArray picks them for the arrays of every layout.

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/wrapper.hpp>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "skald/load-budget.hpp"

namespace skald {

/// Marks `os` as the stream that `archive` writes to on this thread, for the lifetime of the object (the
/// entry points that make a text or XML archive set it; saves nest, the innermost mark holds).
class SKALD_API TextSaveTarget {
 public:
  TextSaveTarget(const void* archive, std::ostream& os);
  ~TextSaveTarget();
  TextSaveTarget(const TextSaveTarget&) = delete;
  TextSaveTarget& operator=(const TextSaveTarget&) = delete;

 private:
  const void* previous_archive_;
  std::ostream* previous_stream_;
};

/// Whether a stream is marked for `archive` on this thread.
SKALD_API bool hasTextSaveTarget(const void* archive);

/// The stream marked for `archive` on this thread, or null.
SKALD_API std::ostream* textSaveStream(const void* archive);

/// Writes values[begin], values[begin + 1], ... as the archive would, each between `before` and `after`, to
/// the stream marked for `archive`, up to `end` or the first non-finite value; returns the index where it
/// stopped. Throws boost::archive::archive_exception (output_stream_error) when the stream fails.
SKALD_API std::size_t writeArchiveDoubles(const void* archive, const double* values, std::size_t begin,
                                          std::size_t end, std::string_view before = " ",
                                          std::string_view after = {});

/// The n numbers at `values` into a text archive whose stream is marked: the first through the archive,
/// which puts the separator its state asks for (it is then one space), the others written directly but for
/// the non-finite ones.
inline void saveTextDoubles(boost::archive::text_oarchive& ar, const double* values, std::size_t n) {
  if (n == 0) return;
  ar << values[0];
  for (std::size_t k = 1; k < n;) {
    k = writeArchiveDoubles(&ar, values, k, n);
    if (k < n) ar << values[k++];
  }
}

namespace internal {

/// The "item" elements of an XML array of doubles, one per number, as the archive library's array writes
/// them; an object without class information, version or tracking, so that it adds nothing of its own
/// between the array's tags.
struct XmlItems {
  double* values;
  std::size_t n;

  template <class Archive>
  void save(Archive& ar, const unsigned int) const {
    std::ostream* os = textSaveStream(&ar);
    std::size_t k = 0;
    if (os != nullptr && !os->fail() && n > 1) {
      // The first item goes through the archive into a side buffer: its text gives the line, indentation
      // and tag of every other item (the archive's state is the same after each), then goes to the stream.
      std::stringbuf first;
      std::streambuf* const target = os->rdbuf(&first);
      try {
        ar << boost::serialization::make_nvp("item", values[0]);
      } catch (...) {
        os->rdbuf(target);
        throw;
      }
      os->rdbuf(target);
      const std::string text = first.str();
      os->write(text.data(), static_cast<std::streamsize>(text.size()));
      k = 1;
      const std::size_t tag = text.rfind("<item>");
      const std::size_t line = tag == std::string::npos ? std::string::npos : text.rfind('\n', tag);
      if (line != std::string::npos) {
        const std::string before = text.substr(line, tag + 6 - line);
        while (k < n) {
          k = writeArchiveDoubles(&ar, values, k, n, before, "</item>");
          if (k < n) ar << boost::serialization::make_nvp("item", values[k++]);
        }
      }
    }
    for (; k < n; ++k) ar << boost::serialization::make_nvp("item", values[k]);
  }

  template <class Archive>
  void load(Archive& ar, const unsigned int) {
    if (readXmlArchiveDoubles(values, static_cast<std::uint64_t>(n))) return;
    for (std::size_t k = 0; k < n; ++k) ar >> boost::serialization::make_nvp("item", values[k]);
  }

  BOOST_SERIALIZATION_SPLIT_MEMBER()
};

}  // namespace internal

/// The n values at `values` as the bare array `name` (the archive library's make_array, the same layout in
/// every archive): doubles in a text or XML archive whose stream is known are written and read directly,
/// anything else goes through the archive.
template <class Archive, typename T>
void serializeArray(Archive& ar, const char* name, T* values, std::size_t n) {
  if constexpr (std::is_same<std::remove_const_t<T>, double>::value) {
    if constexpr (std::is_same<Archive, boost::archive::text_oarchive>::value) {
      if (hasTextSaveTarget(&ar)) {
        saveTextDoubles(ar, values, n);
        return;
      }
    } else if constexpr (std::is_base_of<boost::archive::text_iarchive, Archive>::value && !std::is_const<T>::value) {
      if (readArchiveDoubles(values, static_cast<std::uint64_t>(n))) return;
    } else if constexpr (std::is_same<Archive, boost::archive::xml_oarchive>::value ||
                         (std::is_base_of<boost::archive::xml_iarchive, Archive>::value && !std::is_const<T>::value)) {
      internal::XmlItems items{const_cast<double*>(values), n};
      ar& boost::serialization::make_nvp(name, items);
      return;
    }
  }
  ar& boost::serialization::make_nvp(name, boost::serialization::make_array(values, n));
}

}  // namespace skald

BOOST_CLASS_IMPLEMENTATION(skald::internal::XmlItems, boost::serialization::object_serializable)
BOOST_CLASS_TRACKING(skald::internal::XmlItems, boost::serialization::track_never)
namespace boost {
namespace serialization {
template <>
struct is_wrapper<skald::internal::XmlItems> : boost::mpl::true_ {};
}  // namespace serialization
}  // namespace boost
