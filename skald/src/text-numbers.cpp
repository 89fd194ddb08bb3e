#include "skald/text-numbers.hpp"

#include <boost/archive/archive_exception.hpp>
#include <charconv>
#include <cmath>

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

std::size_t writeArchiveDoubles(const void* archive, const double* values, std::size_t begin, std::size_t end) {
  if (!hasTextSaveTarget(archive)) return begin;
  std::ostream& os = *target_stream;
  if (os.fail()) streamFailure();
  // One number takes at most 26 characters with its space ("-d.ddddddddddddddddde-ddd").
  char buffer[4096];
  std::size_t used = 0, k = begin;
  for (; k < end && std::isfinite(values[k]); ++k) {
    if (used + 32 > sizeof buffer) {
      os.write(buffer, static_cast<std::streamsize>(used));
      used = 0;
    }
    buffer[used++] = ' ';
    const std::to_chars_result r =
        std::to_chars(buffer + used, buffer + sizeof buffer, values[k], std::chars_format::scientific, 17);
    used = static_cast<std::size_t>(r.ptr - buffer);
  }
  os.write(buffer, static_cast<std::streamsize>(used));
  if (os.fail()) streamFailure();
  return k;
}

}  // namespace skald
