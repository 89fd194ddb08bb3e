// Roll-pitch-yaw conversions and Jacobians against first principles.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "velkor/math/rpy.hpp"

namespace rpy_tests {

// The pitch stays strictly within pi/2 (1.4 < 1.5708) and roll and yaw within pi. There the matrix
// gives back the same three angles, and the Jacobian, singular at a pitch of pi/2, can be
// inverted.
const Eigen::Vector3d kAngles[] = {Eigen::Vector3d(0.1, -0.2, 0.3), Eigen::Vector3d(-2.5, 1.2, -3.0),
                                   Eigen::Vector3d(3.0, -1.4, 2.0), Eigen::Vector3d(0.7, 0.4, -0.2)};
const velkor::ReferenceFrame kFrames[] = {velkor::LOCAL, velkor::WORLD, velkor::LOCAL_WORLD_ALIGNED};

// Reads w from the skew matrix of w, taking one entry of each antisymmetric pair. A small
// symmetric part left by finite differences is not averaged out.
Eigen::Vector3d unskew(const Eigen::Matrix3d& S) { return Eigen::Vector3d(S(2, 1), S(0, 2), S(1, 0)); }

TEST(Rpy, MatrixIsTheProductOfElementaryRotations) {
  for (const Eigen::Vector3d& rpy : kAngles) {
    // The rightmost factor acts first on a vector: roll about x, then pitch about y, then yaw
    // about z, all about fixed axes.
    const Eigen::Matrix3d expected = velkor::rotateAboutAxis("z", rpy[2]) * velkor::rotateAboutAxis("y", rpy[1]) *
                                     velkor::rotateAboutAxis("x", rpy[0]);
    EXPECT_TRUE(velkor::rpyToMatrix(rpy).isApprox(expected, 1e-14)) << rpy.transpose();
    EXPECT_TRUE(velkor::rpyToMatrix(rpy[0], rpy[1], rpy[2]).isApprox(expected, 1e-14));
    EXPECT_TRUE(velkor::matrixToRpy(expected).isApprox(rpy, 1e-12)) << rpy.transpose();
  }
}

TEST(Rpy, RotateAboutAxisRefusesOtherNames) {
  // "xy" starts with a valid letter and "X" differs only in case, so the whole name has to match.
  for (const char* axis : {"X", "xy", "", "q"}) {
    try {
      velkor::rotateAboutAxis(axis, 0.5);
      ADD_FAILURE() << axis;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid axis: ") + axis);
    }
  }
}

TEST(Rpy, JacobianMatchesFiniteDifferencesOfTheRotation) {
  // A central difference errs by about h squared, 1e-12, plus rounding of about 1e-16 / h = 1e-10,
  // both well below the 1e-7 tolerance.
  const double h = 1e-6;
  for (const Eigen::Vector3d& rpy : kAngles)
    for (velkor::ReferenceFrame rf : kFrames)
      for (int k = 0; k < 3; ++k) {
        const Eigen::Vector3d e = Eigen::Vector3d::Unit(k);
        const Eigen::Matrix3d R = velkor::rpyToMatrix(rpy);
        const Eigen::Matrix3d dR = (velkor::rpyToMatrix(Eigen::Vector3d(rpy + h * e)) -
                                    velkor::rpyToMatrix(Eigen::Vector3d(rpy - h * e))) / (2 * h);
        // Column k is the angular velocity for a unit rate of angle k. R^T dR expresses it in the
        // body's axes and dR R^T in the world's. The aligned frame has the world's axes, so it
        // shares the second form.
        const Eigen::Vector3d omega = rf == velkor::LOCAL ? unskew(R.transpose() * dR) : unskew(dR * R.transpose());
        EXPECT_TRUE(velkor::computeRpyJacobian(rpy, rf).col(k).isApprox(omega, 1e-7)) << rpy.transpose() << " " << rf;
      }
}

TEST(Rpy, InverseAndTimeDerivative) {
  const double h = 1e-6;
  const Eigen::Vector3d rates(0.5, -1.3, 0.8);
  for (const Eigen::Vector3d& rpy : kAngles)
    for (velkor::ReferenceFrame rf : kFrames) {
      const Eigen::Matrix3d J = velkor::computeRpyJacobian(rpy, rf);
      EXPECT_TRUE((velkor::computeRpyJacobianInverse(rpy, rf) * J).isApprox(Eigen::Matrix3d::Identity(), 1e-12));
      // Stepping all three angles by h times their rates moves along the trajectory, so the
      // difference gives the total time derivative and not a single partial one.
      const Eigen::Matrix3d dJ = (velkor::computeRpyJacobian(Eigen::Vector3d(rpy + h * rates), rf) -
                                  velkor::computeRpyJacobian(Eigen::Vector3d(rpy - h * rates), rf)) / (2 * h);
      EXPECT_LT((velkor::computeRpyJacobianTimeDerivative(rpy, rates, rf) - dJ).norm(), 1e-8);
    }
}

TEST(Rpy, BadReferenceFrame) {
  const velkor::ReferenceFrame bad = static_cast<velkor::ReferenceFrame>(5);
  // At zero angles the Jacobian is invertible, so the exceptions below can come only from the
  // frame.
  const Eigen::Vector3d zero = Eigen::Vector3d::Zero();
  EXPECT_THROW(velkor::computeRpyJacobian(zero, bad), std::invalid_argument);
  EXPECT_THROW(velkor::computeRpyJacobianInverse(zero, bad), std::invalid_argument);
  EXPECT_THROW(velkor::computeRpyJacobianTimeDerivative(zero, zero, bad), std::invalid_argument);
}

}  // namespace rpy_tests
