#pragma once
// The numbers of text and XML archives written by the C++ library's conversions instead of a formatted
// stream output apiece (about a fifth of the time: a Data of a few hundred joints holds millions of doubles, a
// mesh's node array hundreds of millions of bytes). The text is the archive library's own, byte for byte:
// doubles in scientific notation with 17 digits after the point, integers in decimal, each after one space
// (text) or as an "item" element on its own line (XML); the non-finite doubles still go through the archive
// and its facets. The reading side is readArchiveDoubles, readArchiveIntegers and their XML siblings
// (load-budget.hpp); serializeArray picks them for the arrays of every layout.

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
/// stopped. Throws boost::archive::archive_exception (output_stream_error) when the stream fails. T: double
/// or one of the integer types that the loads read directly (load-budget.hpp).
template <typename T>
std::size_t writeArchiveNumbers(const void* archive, const T* values, std::size_t begin, std::size_t end,
                                std::string_view before = " ", std::string_view after = {});

#define SKALD_DECLARE_NUMBER_WRITES(T)                                                                              \
  extern template SKALD_API std::size_t writeArchiveNumbers<T>(const void*, const T*, std::size_t, std::size_t, \
                                                                std::string_view, std::string_view);
SKALD_DECLARE_NUMBER_WRITES(double)
SKALD_FOR_EACH_ARCHIVE_INTEGER(SKALD_DECLARE_NUMBER_WRITES)
#undef SKALD_DECLARE_NUMBER_WRITES

namespace internal {

/// Whether the text and XML archives of an array of T are written and read here: doubles and the integer
/// types (not bool, which the archive writes as 0 or 1 and reads back only so).
template <typename T>
struct DirectText : std::integral_constant<bool, std::is_same<T, double>::value ||
                                                     (std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                                                      !std::is_same<T, wchar_t>::value &&
                                                      !std::is_same<T, char16_t>::value &&
                                                      !std::is_same<T, char32_t>::value)> {};

inline bool readTextNumbers(double* values, std::uint64_t n) { return readArchiveDoubles(values, n); }
inline bool readXmlNumbers(double* values, std::uint64_t n) { return readXmlArchiveDoubles(values, n); }
template <typename T>
bool readTextNumbers(T* values, std::uint64_t n) {
  return readArchiveIntegers(values, n);
}
template <typename T>
bool readXmlNumbers(T* values, std::uint64_t n) {
  return readXmlArchiveIntegers(values, n);
}

}  // namespace internal

/// The n numbers at `values` into a text archive whose stream is marked: the first through the archive,
/// which puts the separator its state asks for (it is then one space), the others written directly but for
/// the non-finite ones.
template <typename T>
void saveTextNumbers(boost::archive::text_oarchive& ar, const T* values, std::size_t n) {
  if (n == 0) return;
  ar << values[0];
  for (std::size_t k = 1; k < n;) {
    k = writeArchiveNumbers(&ar, values, k, n);
    if (k < n) ar << values[k++];
  }
}

namespace internal {

/// The "item" elements of an XML array of numbers, one per number, as the archive library's array writes
/// them; a wrapper as the library's array is (no class information, version or tracking), so that it adds
/// nothing of its own between the array's tags.
template <typename T>
struct XmlItems : boost::serialization::wrapper_traits<const XmlItems<T>> {
  XmlItems(T* values_, std::size_t n_) : values(values_), n(n_) {}
  T* values;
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
          k = writeArchiveNumbers<T>(&ar, values, k, n, before, "</item>");
          if (k < n) ar << boost::serialization::make_nvp("item", values[k++]);
        }
      }
    }
    for (; k < n; ++k) ar << boost::serialization::make_nvp("item", values[k]);
  }

  template <class Archive>
  void load(Archive& ar, const unsigned int) {
    if (readXmlNumbers(values, static_cast<std::uint64_t>(n))) return;
    for (std::size_t k = 0; k < n; ++k) ar >> boost::serialization::make_nvp("item", values[k]);
  }

  BOOST_SERIALIZATION_SPLIT_MEMBER()
};

}  // namespace internal

/// The n values at `values` as the bare array `name` (the archive library's make_array, the same layout in
/// every archive; with no name, its items alone, as a vector holds them): doubles and integers in a text or
/// XML archive whose stream is known are written and read directly, anything else goes through the archive.
template <class Archive, typename T>
void serializeArray(Archive& ar, const char* name, T* values, std::size_t n) {
  typedef std::remove_const_t<T> Value;
  if constexpr (internal::DirectText<Value>::value) {
    if constexpr (std::is_same<Archive, boost::archive::text_oarchive>::value) {
      if (hasTextSaveTarget(&ar)) {
        saveTextNumbers<Value>(ar, values, n);
        return;
      }
    } else if constexpr (std::is_base_of<boost::archive::text_iarchive, Archive>::value && !std::is_const<T>::value) {
      if (internal::readTextNumbers(values, static_cast<std::uint64_t>(n))) return;
    } else if constexpr (std::is_same<Archive, boost::archive::xml_oarchive>::value ||
                         (std::is_base_of<boost::archive::xml_iarchive, Archive>::value && !std::is_const<T>::value)) {
      internal::XmlItems<Value> items(const_cast<Value*>(values), n);
      if (name == nullptr)
        ar& items;
      else
        ar& boost::serialization::make_nvp(name, items);
      return;
    }
  }
  if (name == nullptr)
    ar& boost::serialization::make_array(values, n);
  else
    ar& boost::serialization::make_nvp(name, boost::serialization::make_array(values, n));
}

}  // namespace skald
