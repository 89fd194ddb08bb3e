#pragma once
// The checks every reader makes of the numbers a file gives its shapes and placements, written once so that
// the model and geometry readers of every format refuse the same things with the same words. Each refusal
// is a std::invalid_argument "<source>: <element>: ...", `source` being "<format> <file>".

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include <Eigen/Core>

namespace velkor {
namespace parsers {

template <typename SE3Type>
bool finitePlacement(const SE3Type& M) {
  return M.rotation().allFinite() && M.translation().allFinite();
}

/// The refusal of a placement or inertia that is not finite, for `element` of the description `source`.
inline std::string notFinite(const std::string& source, const std::string& element, const std::string& what) {
  return source + ": " + element + ": " + what + " is not finite (its numbers overflow double arithmetic)";
}

/// `M`, the placement of `element` in the frame of its joint, refused when it is not finite.
template <typename SE3Type>
const SE3Type& checkPlacement(const SE3Type& M, const std::string& source, const std::string& element) {
  if (!finitePlacement(M))
    throw std::invalid_argument(notFinite(source, element, "its placement in the frame of its joint"));
  return M;
}

/// `value`, the size `what` of the shape of `element` (a radius, a length, a side), refused unless it is
/// positive and finite: a shape of a negative or zero size has no inside, and the distances and collisions
/// computed with it mean nothing.
inline double checkSize(double value, const std::string& source, const std::string& element,
                        const std::string& what) {
  if (!(value > 0) || !std::isfinite(value)) {
    std::ostringstream message;
    message << source << ": " << element << ": " << what << " must be positive and finite, not " << value;
    throw std::invalid_argument(message.str());
  }
  return value;
}

/// `scale`, the scale of the mesh of `element`, refused unless each factor is finite and not zero (a negative
/// factor mirrors the mesh; a zero one flattens it).
template <typename Vector3>
const Vector3& checkScale(const Vector3& scale, const std::string& source, const std::string& element) {
  if (!scale.allFinite() || (scale.array() == 0).any()) {
    std::ostringstream message;
    message << source << ": " << element << ": mesh scale must be finite and not zero, not (" << scale[0] << " "
            << scale[1] << " " << scale[2] << ")";
    throw std::invalid_argument(message.str());
  }
  return scale;
}

}  // namespace parsers
}  // namespace velkor
