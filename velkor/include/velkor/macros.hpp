#pragma once
// Argument checks shared by the whole library.

#include <sstream>
#include <stdexcept>
#include <string>

namespace velkor {
namespace internal {

/// Builds the message of a failed size check:
/// "wrong argument size: expected <expected>, got <actual>\nhint: <hint>\n".
template <typename Expected, typename Actual>
std::string argumentSizeMessage(const Expected& expected, const Actual& actual, const std::string& hint) {
  std::ostringstream ss;
  ss << "wrong argument size: expected " << expected << ", got " << actual << "\nhint: " << hint << "\n";
  return ss.str();
}

}  // namespace internal
}  // namespace velkor

/// Throws std::invalid_argument when `size` differs from `expected`; the hint defaults to the checked text.
#define VELKOR_CHECK_ARGUMENT_SIZE_3(size, expected, hint)                                                   \
  do {                                                                                                        \
    if ((size) != (expected))                                                                                 \
      throw std::invalid_argument(::velkor::internal::argumentSizeMessage((expected), (size), (hint)));      \
  } while (0)
#define VELKOR_CHECK_ARGUMENT_SIZE_2(size, expected) \
  VELKOR_CHECK_ARGUMENT_SIZE_3(size, expected, #size " is different from " #expected)
#define VELKOR_CHECK_ARGUMENT_SIZE_PICK(_1, _2, _3, NAME, ...) NAME
#define VELKOR_CHECK_ARGUMENT_SIZE(...) \
  VELKOR_CHECK_ARGUMENT_SIZE_PICK(__VA_ARGS__, VELKOR_CHECK_ARGUMENT_SIZE_3, VELKOR_CHECK_ARGUMENT_SIZE_2, )(__VA_ARGS__)

/// Throws std::invalid_argument "The following check on the input argument has failed: <expr>".
#define VELKOR_CHECK_INPUT_ARGUMENT(expr)                                                                     \
  do {                                                                                                        \
    if (!(expr)) throw std::invalid_argument("The following check on the input argument has failed: " #expr); \
  } while (0)
