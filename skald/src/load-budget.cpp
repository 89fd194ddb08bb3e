#include "skald/load-budget.hpp"

#include <boost/archive/archive_exception.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ios>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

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

// White space of the classic locale, which the archives' streams read in.
bool isSpace(traits::int_type c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

traits::int_type skipSpace(std::streambuf& in) {
  traits::int_type c = in.sgetc();
  while (isSpace(c)) c = in.snextc();
  return c;
}

// The characters of `literal`, next in the stream.
void expect(std::streambuf& in, const char* literal) {
  for (; *literal != '\0'; ++literal) {
    if (!traits::eq_int_type(in.sgetc(), traits::to_int_type(*literal))) refuse();
    in.sbumpc();
  }
}

// The number at the stream's position, up to white space, `stop` or the end, read as the stream reader reads
// one.
double readNumber(std::streambuf& in, char stop) {
  // The longest number the archives write is 25 characters; a longer token is refused rather than cut.
  char token[64];
  std::size_t length = 0;
  for (traits::int_type c = in.sgetc();
       !traits::eq_int_type(c, traits::eof()) && !isSpace(c) && !traits::eq_int_type(c, traits::to_int_type(stop));
       c = in.snextc()) {
    if (length == sizeof token) refuse();
    token[length++] = traits::to_char_type(c);
  }
  const char* first = token;
  const char* const last = token + length;
  // The stream reader takes a leading plus sign as well.
  if (length > 1 && token[0] == '+' && token[1] != '-') ++first;
  double value = 0;
  const std::from_chars_result read = std::from_chars(first, last, value);
  if (length == 0 || read.ptr != last) refuse();
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond a double's range: the stream reader refuses an overflow and reads an underflow as 0.
    std::istringstream tiny(std::string(first, last));
    tiny.imbue(std::locale::classic());
    tiny >> value;
    if (std::isinf(value) || tiny.fail()) refuse();
  } else if (read.ec != std::errc()) {
    refuse();
  }
  return value;
}
}  // namespace

bool readArchiveDoubles(double* out, std::uint64_t count) {
  if (current_source == nullptr) return false;
  std::streambuf& in = *current_source;
  for (std::uint64_t k = 0; k < count; ++k) {
    skipSpace(in);
    out[k] = readNumber(in, ' ');
  }
  return true;
}

bool readXmlArchiveDoubles(double* out, std::uint64_t count) {
  if (current_source == nullptr) return false;
  std::streambuf& in = *current_source;
  for (std::uint64_t k = 0; k < count; ++k) {
    skipSpace(in);
    expect(in, "<item");
    skipSpace(in);
    expect(in, ">");
    // The number follows the tag at once: the reader takes no white space before it, only after.
    out[k] = readNumber(in, '<');
    skipSpace(in);
    expect(in, "</item");
    skipSpace(in);
    expect(in, ">");
  }
  return true;
}

}  // namespace skald
