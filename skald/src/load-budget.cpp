#include "skald/load-budget.hpp"

#include <boost/archive/archive_exception.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ios>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fast_float/fast_float.h>

namespace skald {

namespace {
thread_local std::streambuf* current_source = nullptr;
thread_local std::uint64_t current_size = 0;  // 0: measure what the source has left

// Bytes (or characters) that the current archive can still deliver; the cap when it cannot be measured.
// A file buffer reports only what it has buffered (a few kilobytes), so a seekable source is measured
// from its position to its end.
std::uint64_t bytesLeft() {
  if (current_size != 0) return current_size;
  if (current_source == nullptr) return kUnmeasuredCountCap;
  std::streamsize left = current_source->in_avail();
  const std::streampos here = current_source->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  if (here != std::streampos(-1)) {
    const std::streampos end = current_source->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    current_source->pubseekpos(here, std::ios_base::in);
    if (end != std::streampos(-1) && end > here) left = std::max<std::streamsize>(left, end - here);
  }
  return left > 0 ? static_cast<std::uint64_t>(left) : 0;
}

// The stream error of a short read, which says no more; a refusal of a stored count or size says what it
// refuses after it.
[[noreturn]] void refuse(const char* detail = nullptr) {
  if (detail != nullptr) refuseArchive(detail);
  throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
}

// The library's stream error with a detail of our own after " - ", as the library separates the details of
// its other errors (its stream error puts a bare "-" between the two). What is thrown is a copy of the
// library's own class, which takes the message along.
class StreamErrorWithDetail : public boost::archive::archive_exception {
 public:
  explicit StreamErrorWithDetail(const char* detail) {
    code = input_stream_error;
    append(append(0, "input stream error - "), detail);
  }
};
}  // namespace

void refuseArchive(const char* detail) {
  throw boost::archive::archive_exception(StreamErrorWithDetail(detail));
}

LoadBudget::LoadBudget(std::streambuf* source, std::uint64_t size)
    : previous_(current_source), previous_size_(current_size) {
  current_source = source;
  current_size = size;
}

LoadBudget::~LoadBudget() {
  current_source = previous_;
  current_size = previous_size_;
}

void checkArchiveCount(std::uint64_t count, std::uint64_t min_item_bytes) {
  const std::uint64_t left = bytesLeft();
  if (min_item_bytes == 0) min_item_bytes = 1;
  if (count > left / min_item_bytes)
    refuse(("count " + std::to_string(count) + " exceeds what the archive holds").c_str());
}

void checkArchiveDimensions(std::int64_t rows, std::int64_t cols, std::uint64_t scalar_bytes) {
  if (rows < 0 || cols < 0) refuse("negative matrix size");
  const std::uint64_t r = static_cast<std::uint64_t>(rows), c = static_cast<std::uint64_t>(cols);
  if (r != 0 && c > std::numeric_limits<std::uint64_t>::max() / r) refuse("matrix size overflows");
  checkArchiveCount(r * c, scalar_bytes);
}

void readArchiveCharacters(char* out, std::uint64_t count) {
  if (current_source == nullptr) refuse();
  const bool separator = !std::streambuf::traits_type::eq_int_type(current_source->sbumpc(),
                                                                   std::streambuf::traits_type::eof());
  if (!separator && count > 0) refuse();
  while (count > 0) {
    const std::streamsize step =
        static_cast<std::streamsize>(std::min<std::uint64_t>(count, std::numeric_limits<std::streamsize>::max()));
    const std::streamsize got = current_source->sgetn(out, step);
    if (got != step) refuse();
    out += got;
    count -= static_cast<std::uint64_t>(got);
  }
}

namespace {
typedef std::streambuf::traits_type traits;

// The readers of one value are inlined into the loop over an array's values, where the cursor's position
// then stays in a register.
#if defined(__GNUC__)
#define SKALD_INLINE inline __attribute__((always_inline))
#define SKALD_NOINLINE __attribute__((noinline))
#else
#define SKALD_INLINE inline
#define SKALD_NOINLINE
#endif

// White space of the classic locale, which the archives' streams read in.
bool isSpace(traits::int_type c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The get area of a stream buffer, read in place: a read that the characters already there hold is made
// on them directly and the position then moved past it, instead of a call to the buffer a character.
class GetArea : public std::streambuf {
 public:
  static const char* next(std::streambuf& in) { return (in.*&GetArea::gptr)(); }
  static const char* end(std::streambuf& in) { return (in.*&GetArea::egptr)(); }
  static void advanceTo(std::streambuf& in, const char* to) {
    for (std::ptrdiff_t left = to - next(in); left > 0;) {
      const int step = static_cast<int>(std::min<std::ptrdiff_t>(left, std::numeric_limits<int>::max()));
      (in.*&GetArea::gbump)(step);
      left -= step;
    }
  }
};

// The characters of the get area from its position on. A read that comes to their end (`cut`) may go on
// beyond them in the stream: it is made again through the buffer itself.
struct AreaCursor {
  const char* at;
  const char* end;
  bool cut = false;
  traits::int_type peek() {
    if (at != end) return traits::to_int_type(*at);
    cut = true;
    return traits::eof();
  }
  void next() { ++at; }
};

// The stream buffer itself, a character a call.
struct BufferCursor {
  std::streambuf& in;
  traits::int_type peek() { return in.sgetc(); }
  void next() { in.sbumpc(); }
};

template <class Cursor>
SKALD_INLINE void skipSpace(Cursor& c) {
  while (isSpace(c.peek())) c.next();
}

// The characters of `literal`, next in the stream.
template <class Cursor>
bool expect(Cursor& c, const char* literal) {
  for (; *literal != '\0'; c.next(), ++literal)
    if (!traits::eq_int_type(c.peek(), traits::to_int_type(*literal))) return false;
  return true;
}

// Whether a digit of the number's part before its exponent is not 0.
bool nonZeroMantissa(const char* first, const char* last) {
  for (; first != last && *first != 'e' && *first != 'E'; ++first)
    if (*first >= '1' && *first <= '9') return true;
  return false;
}

// The number that the characters [first, last) are, read as the stream reader reads one.
bool parseNumber(const char* first, const char* last, double& value) {
  // The stream reader takes a leading plus sign as well.
  if (last - first > 1 && first[0] == '+' && first[1] != '-') ++first;
  // fast_float reads the syntax that from_chars reads, correctly rounded, several times faster. Its answer
  // stands for a whole token whose value is a normal number or a zero written as one; the rest (non-finite
  // spellings, values beyond a double's range, subnormals) is read below, as before.
  const fast_float::from_chars_result quick = fast_float::from_chars(first, last, value);
  if (quick.ec == std::errc() && quick.ptr == last &&
      (std::isnormal(value) || (value == 0 && !nonZeroMantissa(first, last))))
    return true;
  value = 0;
  const std::from_chars_result read = std::from_chars(first, last, value);
  if (first == last || read.ptr != last) return false;
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond a double's range: the stream reader refuses an overflow and reads an underflow as 0.
    std::istringstream tiny(std::string(first, last));
    tiny.imbue(std::locale::classic());
    tiny >> value;
    return !std::isinf(value) && !tiny.fail();
  }
  return read.ec == std::errc();
}

// The number at the cursor, up to white space, `stop` or the end, read as the stream reader reads one.
template <class Cursor>
bool readNumber(Cursor& c, char stop, double& value) {
  // The longest number the archives write is 25 characters; a longer token is refused rather than cut.
  char token[64];
  std::size_t length = 0;
  for (traits::int_type ch = c.peek();
       !traits::eq_int_type(ch, traits::eof()) && !isSpace(ch) && !traits::eq_int_type(ch, traits::to_int_type(stop));
       c.next(), ch = c.peek()) {
    if (length == sizeof token) return false;
    token[length++] = traits::to_char_type(ch);
  }
  return parseNumber(token, token + length, value);
}

SKALD_INLINE unsigned digitValue(char c) { return static_cast<unsigned char>(c - '0'); }

SKALD_INLINE bool eightDigits(const char* at, std::uint64_t& digits) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if (!fast_float::is_made_of_eight_digits_fast(word)) return false;
  digits = fast_float::parse_eight_digits_unrolled(word);
  return true;
}

// A number in the form the archives write, "-d.ddddddddddddddddde-dd" (sign and a third exponent digit where
// they are needed), read where it is: its 18 digits are one 64-bit integer w and the value w 10^(e - 17),
// which fast_float's conversion rounds correctly (a third less time than its whole reading). Taken only for a
// normal or zero value; false, with `next` unset, for anything else or where the area holds fewer than 26
// characters.
SKALD_INLINE bool archivedNumber(const char* at, const char* end, double& value, const char*& next) {
  if (end - at < 26) return false;
  const bool negative = *at == '-';
  at += negative;
  // Zeros, nine in ten of a workspace's numbers, compared whole.
  static constexpr char kZero[] = "0.00000000000000000e+00";
  if (std::memcmp(at, kZero, sizeof kZero - 1) == 0) {
    next = at + sizeof kZero - 1;
    value = negative ? -0.0 : 0.0;
    return true;
  }
  std::uint64_t high = 0, low = 0;
  const unsigned first = digitValue(at[0]), last = digitValue(at[18]);
  if (first > 9 || at[1] != '.' || !eightDigits(at + 2, high) || !eightDigits(at + 10, low) || last > 9 ||
      (at[19] != 'e' && at[19] != 'E') || (at[20] != '+' && at[20] != '-'))
    return false;
  const unsigned e0 = digitValue(at[21]), e1 = digitValue(at[22]), e2 = digitValue(at[23]);
  if (e0 > 9 || e1 > 9) return false;
  int exponent = int(10 * e0 + e1);
  next = at + 23;
  if (e2 <= 9) {
    exponent = 10 * exponent + int(e2);
    ++next;
  }
  const std::uint64_t w = first * 100000000000000000ull + high * 1000000000ull + low * 10 + last;
  if (w == 0) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  const fast_float::adjusted_mantissa rounded = fast_float::compute_float<fast_float::binary_format<double>>(
      std::int64_t(at[20] == '-' ? -exponent : exponent) - 17, w);
  if (rounded.power2 <= 0 || rounded.power2 >= fast_float::binary_format<double>::infinite_power()) return false;
  fast_float::to_float(negative, rounded, value);
  return true;
}

// A number in the get area in another form: fast_float reads the token and stops at the white space or
// `stop` after it. A token it does not read whole, or whose value is not a normal number or a zero written as
// one, is read as above. Kept out of line, apart from the loop over an array's numbers.
SKALD_NOINLINE bool otherNumber(AreaCursor& c, char stop, double& value) {
  const fast_float::from_chars_result quick = fast_float::from_chars(c.at, c.end, value);
  if (quick.ec == std::errc() && quick.ptr != c.end && quick.ptr - c.at <= 64 &&
      (isSpace(traits::to_int_type(*quick.ptr)) || *quick.ptr == stop) &&
      (std::isnormal(value) || (value == 0 && !nonZeroMantissa(c.at, quick.ptr)))) {
    c.at = quick.ptr;
    return true;
  }
  return readNumber<AreaCursor>(c, stop, value);
}

// In the get area, most numbers are read where they are, in the archives' own form.
SKALD_INLINE bool readNumber(AreaCursor& c, char stop, double& value) {
  const char* next = nullptr;
  if (archivedNumber(c.at, c.end, value, next) && (isSpace(traits::to_int_type(*next)) || *next == stop)) {
    c.at = next;
    return true;
  }
  return otherNumber(c, stop, value);
}

// The type the stream reader reads for a T: the archive library reads its character types as short integers
// and narrows them.
template <typename T>
struct StreamInteger {
  typedef T type;
};
template <>
struct StreamInteger<char> {
  typedef short type;
};
template <>
struct StreamInteger<signed char> {
  typedef short type;
};
template <>
struct StreamInteger<unsigned char> {
  typedef unsigned short type;
};

// The integer at the cursor as the stream reader reads an S in the classic locale and decimal base: a sign,
// then digits up to the first character that is none; a value beyond S refused (an unsigned S takes a minus
// sign and negates, as the reader does).
template <typename S, class Cursor>
SKALD_INLINE bool readInteger(Cursor& c, S& value) {
  typedef typename std::make_unsigned<S>::type U;
  traits::int_type ch = c.peek();
  const bool negative = traits::eq_int_type(ch, traits::to_int_type('-'));
  if (negative || traits::eq_int_type(ch, traits::to_int_type('+'))) {
    c.next();
    ch = c.peek();
  }
  const U most = negative && std::is_signed<S>::value ? U(U(0) - U(std::numeric_limits<S>::min()))
                                                       : U(std::numeric_limits<S>::max());
  U magnitude = 0;
  bool digits = false, overflow = false;
  for (; ch >= '0' && ch <= '9'; c.next(), ch = c.peek()) {
    const U digit = U(ch - '0');
    digits = true;
    if (magnitude > most / 10 || U(magnitude * 10) > most - digit)
      overflow = true;
    else
      magnitude = U(magnitude * 10 + digit);
  }
  value = negative ? S(U(U(0) - magnitude)) : S(magnitude);
  return digits && !overflow;
}

// In the get area, readInteger on positions held in registers, for the hundreds of millions of bytes of a
// mesh's nodes: up to 19 digits are summed without a check (they fit 64 bits), then compared once with the
// largest magnitude S takes. A longer run of digits (leading zeros) is read as above.
// `spaces` (0 or 1) spaces, a sign and one to three digits, as most of those bytes are written, read from eight
// characters at once (branches on the digits' count were most of the time): false, having read nothing, for
// any other form or where the area holds fewer than eight characters. A byte of x is a digit when it is at
// most 9: the subtraction's borrows and the addition's carries run only towards the characters after the
// first that is not a digit, which is all that is looked at. Three digits fit every type that the stream
// reads (short at least).
template <typename S>
SKALD_INLINE bool shortInteger(AreaCursor& c, unsigned spaces, S& value) {
  typedef typename std::make_unsigned<S>::type U;
  if (c.end - c.at < 8) return false;
  std::uint64_t w;
  std::memcpy(&w, c.at, sizeof w);
  if (spaces != 0) {
    if ((w & 0xff) != ' ') return false;
    w >>= 8;
  }
  const unsigned negative = (w & 0xff) == '-';
  w >>= 8 * negative;
  const std::uint64_t x = w - 0x3030303030303030ull;
  const std::uint64_t not_digit = (x | (x + 0x7676767676767676ull)) & 0x8080808080808080ull;
  if (not_digit == 0) return false;
  const unsigned n = unsigned(__builtin_ctzll(not_digit)) / 8;
  if (n == 0 || n > 3) return false;
  // The digits moved to the last of three places: 100 d0 + 10 d1 + d2.
  const std::uint64_t d = (x & ((std::uint64_t(1) << (8 * n)) - 1)) << (8 * (3 - n));
  const U magnitude = U(100 * (d & 0xff) + 10 * ((d >> 8) & 0xff) + ((d >> 16) & 0xff));
  value = S(U((magnitude ^ U(U(0) - U(negative))) + U(negative)));  // negated without a branch
  c.at += spaces + negative + n;
  return true;
}

template <typename S>
SKALD_INLINE bool readInteger(AreaCursor& c, S& value) {
  typedef typename std::make_unsigned<S>::type U;
  if (shortInteger(c, 0, value)) return true;
  const char* p = c.at;
  const char* const end = c.end;
  if (p == end) return c.cut = true, false;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  const char* const first = p;
  std::uint64_t magnitude = 0;
  for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p)
    magnitude = 10 * magnitude + static_cast<unsigned char>(*p - '0');
  if (p == end) return c.cut = true, false;
  if (p - first > 19) return readInteger<S, AreaCursor>(c, value);
  const std::uint64_t most = negative && std::is_signed<S>::value
                                 ? std::uint64_t(U(U(0) - U(std::numeric_limits<S>::min())))
                                 : std::uint64_t(std::numeric_limits<S>::max());
  c.at = p;
  value = negative ? S(U(U(0) - U(magnitude))) : S(U(magnitude));
  return p != first && magnitude <= most;
}

SKALD_INLINE void skipSpace(AreaCursor& c) {
  while (c.at != c.end && isSpace(traits::to_int_type(*c.at))) ++c.at;
}

// One value of a text archive: white space, then the value.
struct TextItem {
  template <class Cursor>
  SKALD_INLINE bool operator()(Cursor& c, double& value) const {
    skipSpace(c);
    return readNumber(c, ' ', value);
  }
  template <class Cursor, typename T>
  SKALD_INLINE bool operator()(Cursor& c, T& value) const {
    typename StreamInteger<T>::type read = 0;
    bool ok = false;
    if constexpr (std::is_same<Cursor, AreaCursor>::value) ok = shortInteger(c, 1, read);
    if (!ok) {
      skipSpace(c);
      ok = readInteger(c, read);
    }
    value = static_cast<T>(read);
    return ok;
  }
};

// One "item" element of an XML archive: "<item>", the value, "</item>", with white space where the archive
// library's reader takes it (between the elements, within their tags, after the value; not before it).
struct XmlItem {
  template <class Cursor, typename T>
  bool operator()(Cursor& c, T& value) const {
    skipSpace(c);
    if (!expect(c, "<item")) return false;
    skipSpace(c);
    if (!expect(c, ">")) return false;
    if (!value_(c, value)) return false;
    skipSpace(c);
    if (!expect(c, "</item")) return false;
    skipSpace(c);
    return expect(c, ">");
  }

 private:
  template <class Cursor>
  static bool value_(Cursor& c, double& value) {
    return readNumber(c, '<', value);
  }
  template <class Cursor, typename T>
  static bool value_(Cursor& c, T& value) {
    typename StreamInteger<T>::type read = 0;
    const bool ok = readInteger(c, read);
    value = static_cast<T>(read);
    return ok;
  }
};

// Reads `count` values of the current load with `item`, each in place in the buffer's get area when it
// holds the whole of it, else through the buffer. The buffer's position follows at the end and before each
// read through it (a refusal throws, and the position of a failed load does not matter).
template <typename T, class Item>
bool readItems(T* out, std::uint64_t count, Item item) {
  if (current_source == nullptr) return false;
  std::streambuf& in = *current_source;
  const char* at = GetArea::next(in);
  const char* end = GetArea::end(in);
  for (std::uint64_t k = 0; k < count; ++k) {
    AreaCursor area{at, end};
    const bool read = item(area, out[k]);
    if (!area.cut) {
      if (!read) refuse();
      at = area.at;
      continue;
    }
    GetArea::advanceTo(in, at);
    BufferCursor buffer{in};
    if (!item(buffer, out[k])) refuse();
    at = GetArea::next(in);
    end = GetArea::end(in);
  }
  GetArea::advanceTo(in, at);
  return true;
}
}  // namespace

bool readArchiveDoubles(double* out, std::uint64_t count) { return readItems(out, count, TextItem()); }

bool readXmlArchiveDoubles(double* out, std::uint64_t count) { return readItems(out, count, XmlItem()); }

namespace {
#if defined(__SSE2__)
// Bit i set where at[i] is a space, for 64 characters.
std::uint64_t spaces(const char* at) {
  const __m128i space = _mm_set1_epi8(' ');
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
    mask |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, space)))) << (16 * k);
  }
  return mask;
}

// Text integers of one to three digits, a sign before some, each after one space: a mesh's node bytes, 81
// million in a large one. The spaces of 64 characters are found at once, then each integer read from the
// eight characters at its start, so that where the next one starts does not wait for the reading of this one
// (it did, a character at a time, and took twice as long). Starts at a space; stops at the first integer of
// another form, or where fewer than 72 characters are left, there for the reading above. Returns how many it
// read.
template <typename S, typename T>
std::uint64_t spacedShortIntegers(const char*& at, const char* end, T* out, std::uint64_t count) {
  typedef typename std::make_unsigned<S>::type U;
  std::uint64_t k = 0;
  while (k < count && end - at >= 72 && *at == ' ') {
    const std::uint64_t mask = spaces(at);
    unsigned position = 0;  // of the space before the next integer
    for (;;) {
      const std::uint64_t after = mask & ~((std::uint64_t(2) << position) - 1);
      if (after == 0) break;  // its end is beyond these 64 characters
      const unsigned next = unsigned(__builtin_ctzll(after));
      std::uint64_t w;
      std::memcpy(&w, at + position + 1, sizeof w);
      const unsigned negative = (w & 0xff) == '-';
      const unsigned n = next - position - 1 - negative;  // digits
      w >>= 8 * negative;
      const std::uint64_t x = w - 0x3030303030303030ull;
      const std::uint64_t not_digit = (x | (x + 0x7676767676767676ull)) & 0x8080808080808080ull;
      if (n == 0 || n > 3 || (not_digit & ((std::uint64_t(1) << (8 * n)) - 1)) != 0) {
        at += position;
        return k;
      }
      const std::uint64_t d = (x & ((std::uint64_t(1) << (8 * n)) - 1)) << (8 * (3 - n));
      const U magnitude = U(100 * (d & 0xff) + 10 * ((d >> 8) & 0xff) + ((d >> 16) & 0xff));
      // Negated without a branch (the signs of node bytes are as good as random).
      out[k] = static_cast<T>(S(U((magnitude ^ U(U(0) - U(negative))) + U(negative))));
      position = next;
      if (++k == count) break;
    }
    if (position == 0) break;  // a token longer than the window
    at += position;
  }
  return k;
}
#endif
}  // namespace

template <typename T>
bool readArchiveIntegers(T* out, std::uint64_t count) {
#if defined(__SSE2__)
  if (current_source == nullptr) return false;
  std::streambuf& in = *current_source;
  for (std::uint64_t k = 0; k < count; ++k) {
    const char* at = GetArea::next(in);
    k += spacedShortIntegers<typename StreamInteger<T>::type>(at, GetArea::end(in), out + k, count - k);
    GetArea::advanceTo(in, at);
    if (k < count) readItems(out + k, 1, TextItem());
  }
  return true;
#else
  return readItems(out, count, TextItem());
#endif
}

template <typename T>
bool readXmlArchiveIntegers(T* out, std::uint64_t count) {
  return readItems(out, count, XmlItem());
}

#define SKALD_INSTANTIATE_INTEGER_READS(T)                                \
  template SKALD_API bool readArchiveIntegers<T>(T*, std::uint64_t); \
  template SKALD_API bool readXmlArchiveIntegers<T>(T*, std::uint64_t);
SKALD_FOR_EACH_ARCHIVE_INTEGER(SKALD_INSTANTIATE_INTEGER_READS)
#undef SKALD_INSTANTIATE_INTEGER_READS

}  // namespace skald
