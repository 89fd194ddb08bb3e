#pragma once
// The numbers of text archives written by the C++ library's conversion instead of a formatted stream output
// apiece (about a fifth of the time: a Data of a few hundred joints holds millions). The text is the archive
// library's own, byte for byte: each number after one space, in scientific notation with 17 significant
// digits; the non-finite ones still go through the archive and its facets. The reading side is
// readArchiveDoubles (load-budget.hpp); serializeArray picks either for the arrays of every layout.

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/nvp.hpp>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <type_traits>

#include "skald/load-budget.hpp"

namespace skald {

/// Marks `os` as the stream that `archive` writes to on this thread, for the lifetime of the object (the
/// entry points that make a text archive set it; saves nest, the innermost mark holds).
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

/// Writes values[begin], values[begin + 1], ... as the archive would, each after one space, to the stream
/// marked for `archive`, up to `end` or the first non-finite value; returns the index where it stopped.
/// Throws boost::archive::archive_exception (output_stream_error) when the stream fails.
SKALD_API std::size_t writeArchiveDoubles(const void* archive, const double* values, std::size_t begin,
                                          std::size_t end);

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

/// The n values at `values` as the bare array `name` (the archive library's make_array, the same layout in
/// every archive): doubles in a text archive whose stream is known are written and read directly, anything
/// else goes through the archive.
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
    }
  }
  ar& boost::serialization::make_nvp(name, boost::serialization::make_array(values, n));
}

}  // namespace skald
