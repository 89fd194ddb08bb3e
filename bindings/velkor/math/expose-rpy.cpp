// Submodule "rpy": roll-pitch-yaw angles, rotations about one axis and the roll-pitch-yaw Jacobians.
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/utils/reference-frame-default.hpp"
#include "bindings/velkor/utils/submodule.hpp"
#include "velkor/math/rpy.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_rpy {

// Fills the rpy submodule with conversions between angles and rotation matrices, and with the
// Jacobians linking angle rates to angular velocity. Each wrapper has a single signature, so its
// address can be registered directly, and forwards to the library without keeping state. All
// angles are in radians and ordered roll, pitch, yaw.
Eigen::Matrix3d rpyToMatrixAngles(const double roll, const double pitch, const double yaw) {
  return rpyToMatrix(roll, pitch, yaw);
}
Eigen::Matrix3d rpyToMatrixVector(const Eigen::Vector3d& rpy) { return rpyToMatrix(rpy); }
// A function named matrixToRpy in this namespace would hide the library's one, and the call in its
// body would find itself.
Eigen::Vector3d matrixToRpyBinding(const Eigen::Matrix3d& R) { return matrixToRpy(R); }
Eigen::Matrix3d rotate(const std::string& axis, const double angle) { return rotateAboutAxis(axis, angle); }
// The frame changes the result once the angles are not zero. With roll pi/2, pitch 0 and a yaw
// rate of 1, the angular velocity is (0, 0, 1) in WORLD but (0, 1, 0) in LOCAL.
Eigen::Matrix3d jacobian(const Eigen::Vector3d& rpy, const ReferenceFrame rf) { return computeRpyJacobian(rpy, rf); }
// The Jacobian's determinant is cos(p), so no inverse exists at a pitch of pi/2 or -pi/2, and
// values grow large near it.
Eigen::Matrix3d jacobianInverse(const Eigen::Vector3d& rpy, const ReferenceFrame rf) {
  return computeRpyJacobianInverse(rpy, rf);
}
// The rates are needed because the Jacobian varies only through the angles; with rpydot zero the
// derivative is zero. It supplies the second term of the angular acceleration, J * rpyddot + Jdot
// * rpydot.
Eigen::Matrix3d jacobianTimeDerivative(const Eigen::Vector3d& rpy, const Eigen::Vector3d& rpydot,
                                       const ReferenceFrame rf) {
  return computeRpyJacobianTimeDerivative(rpy, rpydot, rf);
}

// WHAT must be a string literal, since it is joined to its neighbours at compile time.
#define VELKOR_RPY_JACOBIAN_DOC(WHAT)                                                                               \
  "Compute " WHAT                                                                                                    \
  " of the Roll-Pitch-Yaw conversion Given phi = (r, p, y) such that that R = R_z(y)R_y(p)R_x(r) and reference "    \
  "frame F (either LOCAL or WORLD), the Jacobian is such that omega_F = J_F(phi)phidot, where omega_F is the "       \
  "angular velocity expressed in frame F and J_F is the Jacobian computed with reference frame F\nParameters:\n\trpy " \
  "Roll-Pitch-Yaw vector\treference_frame  Reference frame in which the angular velocity is expressed. Notice "       \
  "LOCAL_WORLD_ALIGNED is equivalent to WORLD"

}  // namespace expose_rpy

void exposeRpy() {
  using namespace expose_rpy;
  bp::scope rpy(getOrAddSubmodule("rpy"));  // restores the module scope when it ends

  // Roll is applied first. With roll and yaw both pi/2 and pitch 0, the x axis goes to y, and the
  // y axis goes to z and stays there.
  const char* rpyToMatrixDoc =
      "Given (r, p, y), the rotation is given as R = R_z(y)R_y(p)R_x(r), where R_a(theta) denotes the rotation of "
      "theta radians axis a";
  bp::def("rpyToMatrix", &rpyToMatrixAngles, (bp::arg("roll"), bp::arg("pitch"), bp::arg("yaw")), rpyToMatrixDoc);
  bp::def("rpyToMatrix", &rpyToMatrixVector, (bp::arg("rpy")), rpyToMatrixDoc);
  bp::def("matrixToRpy", &matrixToRpyBinding, (bp::arg("R")),
          "Given a rotation matrix R, the angles (r, p, y) are given so that R = R_z(y)R_y(p)R_x(r), where "
          "R_a(theta) denotes the rotation of theta radians axis a. The angles are guaranteed to be in the ranges: r "
          "in [-pi,pi], p in[-pi/2,pi/2], y in [-pi,pi]");
  bp::def("rotate", &rotate, (bp::arg("axis"), bp::arg("angle")),
          "Rotation matrix corresponding to a rotation about x, y or z e.g. R = rot('x', pi / 4): rotate pi/4 rad "
          "about x axis");
  // A Jacobian and its inverse cancel only when both use the same frame, so keep the default equal
  // across these three functions.
  bp::def("computeRpyJacobian", &jacobian,
          (bp::arg("rpy"), setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          VELKOR_RPY_JACOBIAN_DOC("the Jacobian"));
  bp::def("computeRpyJacobianInverse", &jacobianInverse,
          (bp::arg("rpy"), setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          VELKOR_RPY_JACOBIAN_DOC("the inverse Jacobian"));
  bp::def("computeRpyJacobianTimeDerivative", &jacobianTimeDerivative,
          (bp::arg("rpy"), bp::arg("rpydot"), setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          VELKOR_RPY_JACOBIAN_DOC("the time derivative of the Jacobian"));
}

}  // namespace python
}  // namespace velkor
