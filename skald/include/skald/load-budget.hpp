#pragma once
// Counts and sizes read from an archive are checked against what the archive can still hold before
// anything is allocated for them: a crafted archive must fail, not ask for gigabytes.

#include <cstdint>
#include <streambuf>

#if defined(__GNUC__)
#define SKALD_API __attribute__((visibility("default")))
#else
#define SKALD_API
#endif

namespace skald {

/// Marks the stream buffer that the archive being loaded on this thread reads from, for the lifetime of
/// the object. Loads nest: the innermost budget holds until it is destroyed. A file buffer shows only what
/// it has buffered: give it `size`, the bytes the file holds, which then bounds every count instead.
class SKALD_API LoadBudget {
 public:
  explicit LoadBudget(std::streambuf* source, std::uint64_t size = 0);
  ~LoadBudget();
  LoadBudget(const LoadBudget&) = delete;
  LoadBudget& operator=(const LoadBudget&) = delete;

 private:
  std::streambuf* previous_;
  std::uint64_t previous_size_;
};

/// Largest count accepted from an archive whose remaining length is unknown (a text stream without a
/// measurable end).
constexpr std::uint64_t kUnmeasuredCountCap = std::uint64_t(1) << 28;

/// Throws boost::archive::archive_exception (input_stream_error, "input stream error - " and `detail`): the
/// refusal of a value read from an archive, saying what it refuses.
[[noreturn]] SKALD_API void refuseArchive(const char* detail);

/// Throws boost::archive::archive_exception (input_stream_error, "input stream error - count N exceeds what the
/// archive holds") when `count` items of at least `min_item_bytes` bytes each cannot fit in what the current
/// archive has left.
SKALD_API void checkArchiveCount(std::uint64_t count, std::uint64_t min_item_bytes);

/// Throws boost::archive::archive_exception (input_stream_error, with "negative matrix size", "matrix size
/// overflows" or the count's detail after the stream error) for negative matrix dimensions or for more
/// coefficients than the current archive has left.
SKALD_API void checkArchiveDimensions(std::int64_t rows, std::int64_t cols, std::uint64_t scalar_bytes);

/// Reads the characters of a string from a text archive, straight from the stream of the current load:
/// the one separating space, then `count` characters into `out`. Throws
/// boost::archive::archive_exception (input_stream_error) when fewer are left.
SKALD_API void readArchiveCharacters(char* out, std::uint64_t count);

/// Reads `count` numbers of a text archive into `out`, straight from the stream of the current load, each as
/// the archive library reads one: white space, then the number (the non-finite ones as its facets write
/// them, "inf", "-inf", "nan"); a number too small for a double reads as it does, 0 or a subnormal. Returns
/// false, having read nothing, when no load is current. Throws boost::archive::archive_exception
/// (input_stream_error) when fewer are left or a token is not a number or overflows a double.
SKALD_API bool readArchiveDoubles(double* out, std::uint64_t count);

/// The same for `count` "item" elements of an XML archive, each "<item>", the number, "</item>", with white
/// space where the archive library's reader takes it (between the elements, within their tags, after the
/// number; not before it).
SKALD_API bool readXmlArchiveDoubles(double* out, std::uint64_t count);

/// The integer types whose text the loads read directly (the archive library reads the character types as
/// short integers).
#define SKALD_FOR_EACH_ARCHIVE_INTEGER(F)                                                                      \
  F(char) F(signed char) F(unsigned char) F(short) F(unsigned short) F(int) F(unsigned int) F(long)          \
  F(unsigned long) F(long long) F(unsigned long long)

/// Reads `count` integers of a text archive into `out` as readArchiveDoubles reads numbers, each as the
/// archive library reads one: white space, a sign, decimal digits up to the first other character, a value
/// beyond the type (beyond short for the character types, which then narrow) refused.
template <typename T>
bool readArchiveIntegers(T* out, std::uint64_t count);

/// The same for the "item" elements of an XML archive.
template <typename T>
bool readXmlArchiveIntegers(T* out, std::uint64_t count);

#define SKALD_DECLARE_INTEGER_READS(T)                                       \
  extern template SKALD_API bool readArchiveIntegers<T>(T*, std::uint64_t); \
  extern template SKALD_API bool readXmlArchiveIntegers<T>(T*, std::uint64_t);
SKALD_FOR_EACH_ARCHIVE_INTEGER(SKALD_DECLARE_INTEGER_READS)
#undef SKALD_DECLARE_INTEGER_READS

}  // namespace skald
