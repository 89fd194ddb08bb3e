#include "skald/text-numbers.hpp"

#include <boost/archive/archive_exception.hpp>
#include <charconv>
#include <cmath>
#include <string>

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

std::size_t writeArchiveDoubles(const void* archive, const double* values, std::size_t begin, std::size_t end,
                                std::string_view before, std::string_view after) {
  if (!hasTextSaveTarget(archive)) return begin;
  std::ostream& os = *target_stream;
  if (os.fail()) streamFailure();
  // A number takes at most 25 characters ("-d.ddddddddddddddddde-ddd"). The text goes through a buffer on the
  // stack, left uninitialised (most arrays are a few numbers: a placement, a force), or on the heap for tags too
  // long for it.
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
  for (; k < end && std::isfinite(values[k]); ++k) {
    if (used + most > capacity) {
      os.write(buffer, static_cast<std::streamsize>(used));
      used = 0;
    }
    before.copy(buffer + used, before.size());
    used += before.size();
    const std::to_chars_result r =
        std::to_chars(buffer + used, buffer + capacity, values[k], std::chars_format::scientific, 17);
    used = static_cast<std::size_t>(r.ptr - buffer);
    after.copy(buffer + used, after.size());
    used += after.size();
  }
  os.write(buffer, static_cast<std::streamsize>(used));
  if (os.fail()) streamFailure();
  return k;
}

}  // namespace skald
