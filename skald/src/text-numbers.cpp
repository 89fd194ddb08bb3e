#include "skald/text-numbers.hpp"

#include <boost/archive/archive_exception.hpp>
#include <algorithm>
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
  // A number takes at most 25 characters ("-d.ddddddddddddddddde-ddd").
  const std::size_t most = before.size() + 32 + after.size();
  std::string buffer(std::max<std::size_t>(8192, 2 * most), '\0');
  std::size_t used = 0, k = begin;
  for (; k < end && std::isfinite(values[k]); ++k) {
    if (used + most > buffer.size()) {
      os.write(buffer.data(), static_cast<std::streamsize>(used));
      used = 0;
    }
    before.copy(&buffer[used], before.size());
    used += before.size();
    const std::to_chars_result r = std::to_chars(&buffer[used], buffer.data() + buffer.size(), values[k],
                                                 std::chars_format::scientific, 17);
    used = static_cast<std::size_t>(r.ptr - buffer.data());
    after.copy(&buffer[used], after.size());
    used += after.size();
  }
  os.write(buffer.data(), static_cast<std::streamsize>(used));
  if (os.fail()) streamFailure();
  return k;
}

}  // namespace skald
