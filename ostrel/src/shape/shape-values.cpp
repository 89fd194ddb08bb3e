// The refusals of shape values that are not finite, named as the shapes name their members.
#include <sstream>
#include <stdexcept>
#include <string>

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {
namespace details {

namespace {
[[noreturn]] void notFinite(const char* shape, const char* name, const std::string& value) {
  throw std::invalid_argument(std::string(shape) + ": " + name + " is not finite (" + value + ").");
}
}  // namespace

void throwNotFinite(const char* shape, const char* name, Scalar value) {
  std::ostringstream ss;
  ss << value;
  notFinite(shape, name, ss.str());
}

void throwNotFinite(const char* shape, const char* name, const Vec3s& value) {
  std::ostringstream ss;
  ss << value[0] << ", " << value[1] << ", " << value[2];
  notFinite(shape, name, ss.str());
}

}  // namespace details
}  // namespace ostrel
