// The exponential and logarithm maps of SO(3) and SE(3) and their Jacobians, as module functions.
#include <boost/python.hpp>

#include "bindings/velkor/fwd.hpp"
#include "velkor/spatial/explog.hpp"
#include "vexil/quaternion.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_explog {

typedef Eigen::Vector3d Vector3;
typedef Eigen::Vector4d Vector4;
typedef Eigen::Matrix<double, 6, 1> Vector6;
typedef Eigen::Matrix<double, 7, 1> Vector7;
typedef Eigen::Matrix3d Matrix3;
typedef Eigen::Matrix4d Matrix4;
typedef Eigen::Matrix<double, 6, 6> Matrix6;
// The angle output given as a one-element float64 array (written in place).
typedef Eigen::Ref<Eigen::Matrix<double, 1, 1>> ThetaArray;

// These wrappers have one signature each, so `&name` is unambiguous in bp::def. The library names
// they call, such as log3, accept several argument types.
Matrix3 exp3Vector(const Vector3& w) { return exp3(w); }
// coeffs() orders the numbers (x, y, z, w), so a zero vector gives (0, 0, 0, 1). The return type
// copies them before the temporary quaternion is destroyed.
Vector4 exp3Quat(const Vector3& w) { return exp3_quat(w).coeffs(); }
Matrix3 Jexp3Vector(const Vector3& w) { return Jexp3(w); }

Vector3 log3Matrix(const Matrix3& R) { return log3(R); }
// `theta` is passed by value, but a Ref is a view: theta(0, 0) refers to the caller's own array
// element, and log3 writes the angle there. A quarter turn about z returns about (0, 0, 1.5708)
// and stores 1.5708.
Vector3 log3MatrixThetaArray(const Matrix3& R, ThetaArray theta) { return log3(R, theta(0, 0)); }
// Boost.Python converts a Python float by value only, so a double& needs an object with an lvalue
// converter to double.
Vector3 log3MatrixTheta(const Matrix3& R, double& theta) { return log3(R, theta); }
Vector3 log3Quaternion(const Eigen::Quaterniond& q) { return log3(q); }
// Coefficients in (x, y, z, w) order, the quaternion's own storage order.
Vector3 log3Coefficients(const Vector4& coeffs) { return log3(Eigen::Quaterniond(coeffs)); }
// Building the Quaterniond copies the four numbers without normalizing them, so the caller must
// pass a unit quaternion.
Vector3 log3CoefficientsThetaArray(const Vector4& coeffs, ThetaArray theta) {
  return log3(Eigen::Quaterniond(coeffs), theta(0, 0));
}
Vector3 log3CoefficientsTheta(const Vector4& coeffs, double& theta) { return log3(Eigen::Quaterniond(coeffs), theta); }

Matrix3 Jlog3Matrix(const Matrix3& R) { return Jlog3(R); }
// The second derivative of log has 3 x 3 x 3 entries; multiplying by `v` reduces it to the 3x3
// matrix returned.
Matrix3 Hlog3Matrix(const Matrix3& R, const Vector3& v) { return Hlog3(R, v); }

SE3 exp6Motion(const Motion& nu) { return exp6(nu); }
SE3 exp6Vector(const Vector6& nu) { return exp6(nu); }
// Returns seven numbers, three for the translation and four for the quaternion, where exp6Vector
// returns an SE3 for the same input.
Vector7 exp6Quat(const Vector6& nu) { return exp6_quat(nu); }
Matrix6 Jexp6Motion(const Motion& nu) { return Jexp6(nu); }
Matrix6 Jexp6Vector(const Vector6& nu) { return Jexp6(nu); }
Motion log6SE3(const SE3& M) { return log6(M); }
Motion log6Homogeneous(const Matrix4& H) { return log6(H); }
Motion log6Quat(const Vector7& q) { return log6_quat(q); }
Matrix6 Jlog6SE3(const SE3& M) { return Jlog6(M); }

// Macros rather than constants, because adjacent string literals are joined at compile time:
// VELKOR_LOG3_DOC VELKOR_THETA_DOC makes a single docstring.
#define VELKOR_LOG3_DOC \
  "Log: SO3 -> so3 is the pseudo-inverse of Exp: so3 -> SO3. Log maps from SO3 -> { v in so3, ||v|| < 2pi }."
#define VELKOR_LOG3_QUAT_DOC                                                                                      \
  "Log: S^3 -> so3 is the pseudo-inverse of Exp: so3 -> S^3, the exponential map from so3 to the unit quaternions. " \
  "It maps from S^3 -> { v in so3, ||v|| < 2pi }."
#define VELKOR_THETA_DOC "\nIt also returns the angle of rotation theta around the rotation axis."

}  // namespace expose_explog

void exposeExpLog() {
  using namespace expose_explog;
  bp::def("exp3", &exp3Vector, bp::arg("w"),
          "Exp: so3 -> SO3. Return the integral of the input vector w during time 1. This is also known as the "
          "Rodrigues formula.");
  bp::def("exp3_quat", &exp3Quat, bp::arg("w"),
          "Exp: so3 -> S3. Returns the integral of the input vector w during time 1, represented as a unit "
          "Quaternion.");
  bp::def("Jexp3", &Jexp3Vector, bp::arg("w"),
          "Jacobian of exp(v) which maps from the tangent of SO(3) at R = exp(v) to the tangent of SO(3) at "
          "Identity.");
  // Seven overloads share the name log3. Boost.Python tries the last one registered first and
  // takes the first whose arguments all convert, so a 3x3 matrix, a quaternion object and a
  // 4-vector each find their own wrapper. A new overload that accepts more types belongs earlier
  // in the list, or it would hide these.
  bp::def("log3", &log3Matrix, bp::arg("R"), VELKOR_LOG3_DOC);
  bp::def("log3", &log3MatrixThetaArray, (bp::arg("R"), bp::arg("theta")), VELKOR_LOG3_DOC VELKOR_THETA_DOC);
  bp::def("log3", &log3MatrixTheta, (bp::arg("R"), bp::arg("theta")), VELKOR_LOG3_DOC VELKOR_THETA_DOC);
  bp::def("log3", &log3Quaternion, bp::arg("quat"), VELKOR_LOG3_QUAT_DOC);
  bp::def("log3", &log3Coefficients, bp::arg("quat"), VELKOR_LOG3_QUAT_DOC);
  bp::def("log3", &log3CoefficientsThetaArray, (bp::arg("quat"), bp::arg("theta")),
          VELKOR_LOG3_QUAT_DOC VELKOR_THETA_DOC);
  bp::def("log3", &log3CoefficientsTheta, (bp::arg("quat"), bp::arg("theta")), VELKOR_LOG3_QUAT_DOC VELKOR_THETA_DOC);
  bp::def("Jlog3", &Jlog3Matrix, bp::arg("R"),
          "Jacobian of log(R) which maps from the tangent of SO(3) at R to the tangent of SO(3) at Identity.");
  bp::def("Hlog3", &Hlog3Matrix, (bp::arg("R"), bp::arg("v")), "Vector v to be multiplied to the hessian");

  // A plain variable is enough here, since both overloads use the text whole and join nothing to
  // it.
  const char* exp6Doc = "Exp: se3 -> SE3. Return the integral of the input spatial velocity during time 1.";
  // The keywords are part of the Python interface and differ between the two forms: `motion` for a
  // Motion object, `v` for six numbers.
  bp::def("exp6", &exp6Motion, bp::arg("motion"), exp6Doc);
  bp::def("exp6", &exp6Vector, bp::arg("v"), exp6Doc);
  bp::def("exp6_quat", &exp6Quat, bp::arg("v"),
          "Exp: se3 -> R3 * S3. Return the integral of the input 6D spatial velocity over unit time, using quaternion "
          "to represent rotation as in the standard configuration layout for the Lie group SE3.");
  const char* Jexp6Doc =
      "Jacobian of exp(v) which maps from the tangent of SE(3) at exp(v) to the tangent of SE(3) at Identity.";
  bp::def("Jexp6", &Jexp6Motion, bp::arg("motion"), Jexp6Doc);
  bp::def("Jexp6", &Jexp6Vector, bp::arg("v"), Jexp6Doc);
  bp::def("log6", &log6SE3, bp::arg("M"),
          "Log: SE3 -> se3. Pseudo-inverse of exp from SE3 -> { v,w in se3, ||w|| < 2pi }.");
  // Takes the transform as a 4x4 matrix, where the overload above takes an SE3 object.
  bp::def("log6", &log6Homogeneous, bp::arg("homegeneous_matrix"),
          "Log: SE3 -> se3. Pseudo-inverse of Exp: so3 -> SO3. Log maps from SE3 -> { v,w in se3, ||w|| < 2pi }.");
  bp::def("log6_quat", &log6Quat, bp::arg("q"),
          "Log: R^3 * S^3 -> se3. Pseudo-inverse of Exp: se3 -> R^3 * S^3,"
          " the variant of the SE3 Exp using quaternions for the rotations.");
  // Only the SE3 form is registered; unlike log6, there is no overload for a 4x4 matrix.
  bp::def("Jlog6", &Jlog6SE3, bp::arg("M"),
          "Jacobian of log(M) which maps from the tangent of SE(3) at M to the tangent of SE(3) at Identity.");
}

}  // namespace python
}  // namespace velkor
