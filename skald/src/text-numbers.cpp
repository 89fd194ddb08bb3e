#include "skald/text-numbers.hpp"

#include <boost/archive/archive_exception.hpp>
#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

namespace skald {

namespace {
thread_local const void* target_archive = nullptr;
thread_local std::ostream* target_stream = nullptr;

[[noreturn]] void streamFailure() {
  throw boost::archive::archive_exception(boost::archive::archive_exception::output_stream_error);
}
}  // namespace

TextSaveTarget::TextSaveTarget(const void* archive, std::ostream& os)
    : previous_archive_(target_archive), previous_stream_(target_stream) {
  target_archive = archive;
  target_stream = &os;
}

TextSaveTarget::~TextSaveTarget() {
  target_archive = previous_archive_;
  target_stream = previous_stream_;
}

bool hasTextSaveTarget(const void* archive) { return archive != nullptr && archive == target_archive; }

std::ostream* textSaveStream(const void* archive) { return hasTextSaveTarget(archive) ? target_stream : nullptr; }

namespace {
// The text of one value as the archive writes it: a double in scientific notation with 17 digits after the
// point, an integer in decimal (the character types as the short integers the archive writes them as).
char* writeValue(char* at, char* end, double value) {
  return std::to_chars(at, end, value, std::chars_format::scientific, 17).ptr;
}
template <typename T>
char* writeValue(char* at, char* end, T value) {
  return std::to_chars(at, end, value).ptr;
}
template <typename T>
bool writable(T value) {
  if constexpr (std::is_floating_point<T>::value)
    return std::isfinite(value);
  else
    return true;
}
}  // namespace

template <typename T>
std::size_t writeArchiveNumbers(const void* archive, const T* values, std::size_t begin, std::size_t end,
                                std::string_view before, std::string_view after) {
  if (!hasTextSaveTarget(archive)) return begin;
  std::ostream& os = *target_stream;
  if (os.fail()) streamFailure();
  // A number takes at most 25 characters ("-d.ddddddddddddddddde-ddd", an integer 20). The text goes through a
  // buffer on the stack, left uninitialised (most arrays are a few numbers: a placement, a force), or on the
  // heap for tags too long for it.
  const std::size_t most = before.size() + 32 + after.size();
  char local[4096];
  std::string heap;
  char* buffer = local;
  std::size_t capacity = sizeof local;
  if (2 * most > capacity) {
    heap.resize(2 * most);
    buffer = heap.data();
    capacity = heap.size();
  }
  std::size_t used = 0, k = begin;
  for (; k < end && writable(values[k]); ++k) {
    if (used + most > capacity) {
      os.write(buffer, static_cast<std::streamsize>(used));
      used = 0;
    }
    before.copy(buffer + used, before.size());
    used += before.size();
    used = static_cast<std::size_t>(writeValue(buffer + used, buffer + capacity, values[k]) - buffer);
    after.copy(buffer + used, after.size());
    used += after.size();
  }
  os.write(buffer, static_cast<std::streamsize>(used));
  if (os.fail()) streamFailure();
  return k;
}

#define SKALD_INSTANTIATE_NUMBER_WRITES(T)                                                                   \
  template SKALD_API std::size_t writeArchiveNumbers<T>(const void*, const T*, std::size_t, std::size_t, \
                                                         std::string_view, std::string_view);
SKALD_INSTANTIATE_NUMBER_WRITES(double)
SKALD_FOR_EACH_ARCHIVE_INTEGER(SKALD_INSTANTIATE_NUMBER_WRITES)
#undef SKALD_INSTANTIATE_NUMBER_WRITES

}  // namespace skald
