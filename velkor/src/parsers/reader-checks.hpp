#pragma once
// The checks every reader makes of the numbers a file gives its shapes and placements, written once so that
// the model and geometry readers of every format refuse the same things with the same words. Each refusal
// is a std::invalid_argument "<source>: <element>: ...", `source` being "<format> <file>".

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace velkor {
namespace parsers {

template <typename SE3Type>
bool finitePlacement(const SE3Type& M) {
  return M.rotation().allFinite() && M.translation().allFinite();
}

/// Whether the rotation of `M` is one: orthonormal columns and determinant +1, to rounding. A product of
/// placements that are each rigid stays rigid; what is not comes from a direction that was never one.
template <typename SE3Type>
bool rigidPlacement(const SE3Type& M) {
  typedef typename SE3Type::Matrix3 Matrix3;
  const Matrix3& R = M.rotation();
  return finitePlacement(M) && (R.transpose() * R - Matrix3::Identity()).cwiseAbs().maxCoeff() < 1e-9 &&
         R.determinant() > 0;
}

/// `v` (an axis, a normal, the four numbers of a quaternion) scaled to unit length: divided by its largest
/// magnitude first, so that neither the squares of large numbers overflow nor those of small ones vanish, and
/// a direction scaled by any finite factor gives the same unit vector. A zero direction has none and is
/// refused, "<source>: <element>: <what> is zero"; so is one with a number that is not finite.
template <typename Derived>
typename Derived::PlainObject unitDirection(const Eigen::MatrixBase<Derived>& v, const std::string& source,
                                            const std::string& element, const std::string& what) {
  typedef typename Derived::PlainObject Vector;
  const double largest = v.cwiseAbs().maxCoeff();
  if (!std::isfinite(largest))
    throw std::invalid_argument(source + ": " + element + ": " + what + " is not finite");
  if (!(largest > 0))
    throw std::invalid_argument(source + ": " + element + ": " + what + " is zero, which gives no direction");
  const Vector scaled = v / largest;
  return scaled / scaled.norm();
}

/// The refusal of a placement or inertia that is not finite, for `element` of the description `source`.
inline std::string notFinite(const std::string& source, const std::string& element, const std::string& what) {
  return source + ": " + element + ": " + what + " is not finite (its numbers overflow double arithmetic)";
}

/// The rotation of the quaternion (w, x, y, z) of `element`, of any scale (see unitDirection).
inline Eigen::Matrix3d quaternionRotation(double w, double x, double y, double z, const std::string& source,
                                          const std::string& element) {
  const Eigen::Vector4d q = unitDirection(Eigen::Vector4d(w, x, y, z), source, element, "its quaternion");
  return Eigen::Quaterniond(q[0], q[1], q[2], q[3]).toRotationMatrix();
}

/// The refusal of a placement whose rotation is not one.
inline std::string notRigid(const std::string& source, const std::string& element, const std::string& what) {
  return source + ": " + element + ": " + what + " is not a rigid transform (its rotation is not orthonormal)";
}

/// `M`, the placement of `element` in the frame of its joint, refused when it is not finite or not rigid.
template <typename SE3Type>
const SE3Type& checkPlacement(const SE3Type& M, const std::string& source, const std::string& element) {
  const char* what = "its placement in the frame of its joint";
  if (!finitePlacement(M)) throw std::invalid_argument(notFinite(source, element, what));
  if (!rigidPlacement(M)) throw std::invalid_argument(notRigid(source, element, what));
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

/// Runs `read`, the reading of `file`. A refusal whose message does not name the file (one of the libraries
/// beneath the reader, of the model-building visitor, or a fixed message of the interface) is raised again, of the
/// same kind (std::invalid_argument or std::runtime_error itself), as "<source>: <message>": so that every
/// refusal of every reader names the file it refused.
template <typename Read>
decltype(auto) namingFile(const std::string& source, const std::string& file, Read&& read) {
  try {
    return read();
  } catch (const std::invalid_argument& e) {
    if (std::string(e.what()).find(file) != std::string::npos) throw;
    throw std::invalid_argument(source + ": " + e.what());
  } catch (const std::runtime_error& e) {
    if (typeid(e) != typeid(std::runtime_error) || std::string(e.what()).find(file) != std::string::npos) throw;
    throw std::runtime_error(source + ": " + e.what());
  }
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
