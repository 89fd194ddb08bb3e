/*
 * Converts between roll-pitch-yaw angles and rotation matrices, and relates angle rates to angular
 * velocity. Matrices are built through quaternions or a single angle-axis, while the way back
 * reads the angles off the entries with atan2. The three Jacobian functions write closed forms
 * entry by entry and share one layout: column (row for the inverse) i belongs to angle i, and the
 * frame argument selects the formula. They keep no state between calls.
 */
#pragma once

#include <cmath>
#include <stdexcept>

namespace velkor {

template <typename Scalar>
Eigen::Matrix<Scalar, 3, 3> rpyToMatrix(const Scalar& r, const Scalar& p, const Scalar& y) {
  typedef Eigen::AngleAxis<Scalar> AngleAxis;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  // The rightmost factor acts first, so roll must stay last in this product; swapping factors
  // gives a different rotation as soon as two angles are nonzero.
  const Eigen::Quaternion<Scalar> q = AngleAxis(y, Vector3::UnitZ()) * Eigen::Quaternion<Scalar>(AngleAxis(p, Vector3::UnitY())) *
                                      Eigen::Quaternion<Scalar>(AngleAxis(r, Vector3::UnitX()));
  return q.toRotationMatrix();
}

template <typename Vector3Like>
Eigen::Matrix<typename Vector3Like::Scalar, 3, 3> rpyToMatrix(const Eigen::MatrixBase<Vector3Like>& rpy) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(Vector3Like, 3);
  return rpyToMatrix(rpy[0], rpy[1], rpy[2]);
}

template <typename Matrix3Like>
Eigen::Matrix<typename Matrix3Like::Scalar, 3, 1> matrixToRpy(const Eigen::MatrixBase<Matrix3Like>& R) {
  // The size must be known at compile time: a dynamic-size matrix is rejected even if it is 3x3 at
  // run time.
  EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(Matrix3Like, 3, 3);
  typedef typename Matrix3Like::Scalar Scalar;
  using std::atan2;
  using std::cos;
  using std::sin;
  using std::sqrt;
  static const Scalar pi = Scalar(3.141592653589793238462643383279502884L);

  // z-y-x Euler decomposition with the yaw in [0, pi] ...
  const Scalar y0 = atan2(R(1, 0), R(0, 0));
  // These two entries are cos p sin r and cos p cos r, so the root is |cos p|; its sign is settled
  // by the yaw branch below.
  const Scalar c2 = sqrt(R(2, 1) * R(2, 1) + R(2, 2) * R(2, 2));
  Scalar yaw, pitch;
  // Adding pi to the yaw reverses the sign of cos p, hence -c2. For (r, p, y) = (0, 0.3, -0.5),
  // yaw becomes 2.642 and pitch 2.842, which the last step folds back.
  if (y0 < Scalar(0)) {
    yaw = y0 + pi;
    pitch = atan2(-R(2, 0), -c2);
  } else {
    yaw = y0;
    pitch = atan2(-R(2, 0), c2);
  }
  // Undoing the yaw on R leaves Ry(p)·Rx(r), whose middle row is (0, cos r, -sin r). Roll is read
  // from that row without dividing by cos p, so it stays consistent with the chosen yaw even at a
  // pitch of ±pi/2, where only a combination of roll and yaw is determined.
  const Scalar sy = sin(yaw), cy = cos(yaw);
  Scalar roll = atan2(sy * R(0, 2) - cy * R(1, 2), cy * R(1, 1) - sy * R(0, 1));

  // ... then the pitch moved into [-pi/2, pi/2], roll and yaw shifted to match.
  if (pitch < -Scalar(0.5) * pi) pitch += pi + pi;
  // (r, p, y) and (r ± pi, pi - p, y - pi) are the same rotation. In the example above this gives
  // pitch 0.3 and yaw -0.5, and roll returns from ±pi to 0. The sign test on roll picks the shift
  // that keeps it within [-pi, pi].
  if (pitch > Scalar(0.5) * pi) {
    pitch = pi - pitch;
    roll = roll < Scalar(0) ? roll + pi : roll - pi;
    yaw -= pi;
  }
  return Eigen::Matrix<Scalar, 3, 1>(roll, pitch, yaw);
}

template <typename Scalar>
Eigen::Matrix<Scalar, 3, 3> rotateAboutAxis(const std::string& axis, const Scalar& angle) {
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  Vector3 e;
  // The match is exact and case-sensitive, and each accepted name yields a unit vector, as the
  // angle-axis conversion requires.
  if (axis == "x")
    e = Vector3::UnitX();
  else if (axis == "y")
    e = Vector3::UnitY();
  else if (axis == "z")
    e = Vector3::UnitZ();
  else
    throw std::invalid_argument("Invalid axis: " + axis);
  return Eigen::AngleAxis<Scalar>(angle, e).toRotationMatrix();
}

template <typename Vector3Like>
Eigen::Matrix<typename Vector3Like::Scalar, 3, 3> computeRpyJacobian(const Eigen::MatrixBase<Vector3Like>& rpy,
                                                                      const ReferenceFrame rf) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(Vector3Like, 3);
  typedef typename Vector3Like::Scalar Scalar;
  Eigen::Matrix<Scalar, 3, 3> J;
  const Scalar p = rpy[1];
  const Scalar sp = std::sin(p), cp = std::cos(p);
  switch (rf) {
    case LOCAL: {
      const Scalar r = rpy[0];
      const Scalar sr = std::sin(r), cr = std::cos(r);
      // The columns are the roll, pitch and yaw axes seen from the rotated frame: x itself,
      // Rx(r)^T·y and (Ry(p)·Rx(r))^T·z. Yaw therefore does not enter.
      J << Scalar(1), Scalar(0), -sp,  //
          Scalar(0), cr, cp * sr,      //
          Scalar(0), -sr, cp * cr;
      return J;
    }
    case WORLD:
    case LOCAL_WORLD_ALIGNED: {
      const Scalar y = rpy[2];
      const Scalar sy = std::sin(y), cy = std::cos(y);
      // The same axes in fixed coordinates are Rz(y)·Ry(p)·x, Rz(y)·y and z, so here roll drops
      // out. The two frame names share the formula because their axes are parallel.
      J << cp * cy, -sy, Scalar(0),  //
          cp * sy, cy, Scalar(0),    //
          -sp, Scalar(0), Scalar(1);
      return J;
    }
    default:
      throw std::invalid_argument("Bad reference frame.");
  }
}

template <typename Vector3Like>
Eigen::Matrix<typename Vector3Like::Scalar, 3, 3> computeRpyJacobianInverse(
    const Eigen::MatrixBase<Vector3Like>& rpy, const ReferenceFrame rf) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(Vector3Like, 3);
  typedef typename Vector3Like::Scalar Scalar;
  Eigen::Matrix<Scalar, 3, 3> Jinv;
  const Scalar p = rpy[1];
  const Scalar sp = std::sin(p), cp = std::cos(p);
  // The Jacobian's determinant is cos p in either frame, which is where these divisions come from.
  // A double nearest pi/2 has a cosine of about 6e-17, so entries there reach about 1.6e16 instead
  // of infinity.
  const Scalar tp = sp / cp;
  switch (rf) {
    case LOCAL: {
      const Scalar r = rpy[0];
      const Scalar sr = std::sin(r), cr = std::cos(r);
      Jinv << Scalar(1), sr * tp, cr * tp,  //
          Scalar(0), cr, -sr,               //
          Scalar(0), sr / cp, cr / cp;
      return Jinv;
    }
    case WORLD:
    case LOCAL_WORLD_ALIGNED: {
      const Scalar y = rpy[2];
      const Scalar sy = std::sin(y), cy = std::cos(y);
      Jinv << cy / cp, sy / cp, Scalar(0),  //
          -sy, cy, Scalar(0),               //
          cy * tp, sy * tp, Scalar(1);
      return Jinv;
    }
    default:
      throw std::invalid_argument("Bad reference frame.");
  }
}

template <typename Vector3Like, typename Vector3Like2>
Eigen::Matrix<typename Vector3Like::Scalar, 3, 3> computeRpyJacobianTimeDerivative(
    const Eigen::MatrixBase<Vector3Like>& rpy, const Eigen::MatrixBase<Vector3Like2>& rpydot, const ReferenceFrame rf) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(Vector3Like, 3);
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(Vector3Like2, 3);
  typedef typename Vector3Like::Scalar Scalar;
  Eigen::Matrix<Scalar, 3, 3> dJ;
  const Scalar p = rpy[1];
  const Scalar sp = std::sin(p), cp = std::cos(p);
  const Scalar dr = rpydot[0], dp = rpydot[1], dy = rpydot[2];
  switch (rf) {
    case LOCAL: {
      const Scalar r = rpy[0];
      const Scalar sr = std::sin(r), cr = std::cos(r);
      // Product rule on the LOCAL Jacobian, with its constant first column giving zeros. At r = p
      // = 0 and a roll rate of 2, the entries left are 2 at (1, 2) and -2 at (2, 1).
      dJ << Scalar(0), Scalar(0), -cp * dp,           //
          Scalar(0), -sr * dr, cr * cp * dr - sr * sp * dp,  //
          Scalar(0), -cr * dr, -sr * cp * dr - cr * sp * dp;
      return dJ;
    }
    case WORLD:
    case LOCAL_WORLD_ALIGNED: {
      const Scalar y = rpy[2];
      const Scalar sy = std::sin(y), cy = std::cos(y);
      // The WORLD Jacobian depends on pitch and yaw alone, so the roll rate dr has no effect here,
      // just as dy has none in LOCAL.
      dJ << -cy * sp * dp - sy * cp * dy, -cy * dy, Scalar(0),  //
          -sy * sp * dp + cy * cp * dy, -sy * dy, Scalar(0),    //
          -cp * dp, Scalar(0), Scalar(0);
      return dJ;
    }
    default:
      throw std::invalid_argument("Bad reference frame.");
  }
}

extern template Eigen::Matrix3d rpyToMatrix<double>(const double&, const double&, const double&);
extern template Eigen::Matrix3d rpyToMatrix<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&);
extern template Eigen::Vector3d matrixToRpy<Eigen::Matrix3d>(const Eigen::MatrixBase<Eigen::Matrix3d>&);
extern template Eigen::Matrix3d rotateAboutAxis<double>(const std::string&, const double&);
extern template Eigen::Matrix3d computeRpyJacobian<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&,
                                                                     const ReferenceFrame);
extern template Eigen::Matrix3d computeRpyJacobianInverse<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&,
                                                                            const ReferenceFrame);
extern template Eigen::Matrix3d computeRpyJacobianTimeDerivative<Eigen::Vector3d, Eigen::Vector3d>(
    const Eigen::MatrixBase<Eigen::Vector3d>&, const Eigen::MatrixBase<Eigen::Vector3d>&, const ReferenceFrame);

}  // namespace velkor
