/*
 * Finds the largest cache size, in bytes, that Linux lists for cpu0. The first call reads the
 * sysfs entries in index order, stopping at the first that cannot be read, and later calls return
 * the stored result. Zero means that no size was found, as on other platforms.
 */
#include "velkor/algorithm/extras/cache-sizes.hpp"

#include <cctype>
#include <fstream>
#include <string>

namespace velkor {
namespace internal {

namespace {
/// A sysfs cache size ("32768K", "8M", "512"), 0 if it does not read as one.
std::size_t parseCacheSize(const std::string& text) {
  std::size_t value = 0, k = 0;
  for (; k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); ++k) {
    if (value > (std::size_t(1) << 40)) return 0;
    value = value * 10 + std::size_t(text[k] - '0');
  }
  if (k == 0) return 0;
  // The suffix is a binary multiple: "32768K" gives 32768 * 1024 = 33554432 bytes.
  if (k < text.size() && (text[k] == 'K' || text[k] == 'k')) return value << 10;
  if (k < text.size() && (text[k] == 'M' || text[k] == 'm')) return value << 20;
  if (k < text.size() && (text[k] == 'G' || text[k] == 'g')) return value << 30;
  return value;
}
}  // namespace

std::size_t lastLevelCacheBytes() {
  static const std::size_t bytes = [] {
    std::size_t largest = 0;
#if defined(__linux__)
    for (int index = 0; index < 16; ++index) {
      std::ifstream in("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size");
      std::string line;
      if (!std::getline(in, line)) break;
      const std::size_t size = parseCacheSize(line);
      if (size > largest) largest = size;
    }
#endif
    return largest;
  }();
  return bytes;
}

}  // namespace internal
}  // namespace velkor
