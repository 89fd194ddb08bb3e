#pragma once
// Exponential and logarithm maps of SO(3) and SE(3) and their Jacobians.
//
// Rotation vectors w (angle times unit axis), twists nu = (v, w) with the linear part first, quaternions stored
// (x, y, z, w). Jexp3/Jexp6 are right Jacobians: d log(exp(x)^-1 exp(x + d)) / dd at d = 0; Jlog3/Jlog6 are
// d log(M exp(d)) / dd at d = 0, their inverses. Below the thresholds epsilonFourthRoot / epsilonCubeRoot the
// coefficients switch to fixed Taylor series, and those of SE(3)'s coupling blocks and of Hlog3 below an angle of
// 0.5 (where their closed forms cancel); every closed form takes 1 - cos from the half angle or from sin^2 /
// (1 + cos), so that each result keeps its digits on both sides of its switch. The Lie groups, joints and
// integrators share these branches.

#include <cmath>
#include <limits>

#include "velkor/spatial/se3.hpp"

namespace velkor {

/// epsilon^(1/4); 2^-13 for double.
template <typename Scalar>
inline Scalar epsilonFourthRoot() {
  static const Scalar value = std::sqrt(std::sqrt(std::numeric_limits<Scalar>::epsilon()));
  return value;
}
template <>
inline double epsilonFourthRoot<double>() {
  return 0.0001220703125;
}
/// epsilon^(1/3) as pow(epsilon, 1/3) computes it (one ulp below the exact cube root for double).
template <typename Scalar>
inline Scalar epsilonCubeRoot() {
  static const Scalar value = std::pow(std::numeric_limits<Scalar>::epsilon(), Scalar(1) / Scalar(3));
  return value;
}
template <>
inline double epsilonCubeRoot<double>() {
  return 6.055454452393343e-6;
}

// --- SO(3) -----------------------------------------------------------------------------------------------

/// The rotation matrix exp([w]x) (Rodrigues), not re-orthonormalised.
template <typename V3>
Eigen::Matrix<typename V3::Scalar, 3, 3> exp3(const Eigen::MatrixBase<V3>& w);

/// The unit quaternion of exp([w]x), not normalised.
template <typename V3>
Eigen::Quaternion<typename V3::Scalar> exp3_quat(const Eigen::MatrixBase<V3>& w);

/// The right Jacobian of exp3 at w.
template <typename V3>
Eigen::Matrix<typename V3::Scalar, 3, 3> Jexp3(const Eigen::MatrixBase<V3>& w);
/// The same nine values written into J (for example a 3x3 block of a 6x6 matrix); every entry is overwritten.
template <typename V3, typename M3>
void Jexp3(const Eigen::MatrixBase<V3>& w, Eigen::MatrixBase<M3>& J);
template <typename V3, typename M3>
void Jexp3(const Eigen::MatrixBase<V3>& w, Eigen::MatrixBase<M3>&& J) {
  Jexp3(w, J);
}

/// The rotation vector of R, with the angle theta in [0, pi] (epsilon rather than 0 at the identity). R is first
/// re-orthogonalised from its first two columns; the third column is not read.
template <typename M3>
Eigen::Matrix<typename M3::Scalar, 3, 1> log3(const Eigen::MatrixBase<M3>& R, typename M3::Scalar& theta);
template <typename M3>
Eigen::Matrix<typename M3::Scalar, 3, 1> log3(const Eigen::MatrixBase<M3>& R) {
  typename M3::Scalar theta;
  return log3(R, theta);
}
/// The rotation vector of a quaternion (q and -q give the same result); q is not normalised first.
template <typename Q>
Eigen::Matrix<typename Q::Scalar, 3, 1> log3(const Eigen::QuaternionBase<Q>& q, typename Q::Scalar& theta);
template <typename Q>
Eigen::Matrix<typename Q::Scalar, 3, 1> log3(const Eigen::QuaternionBase<Q>& q) {
  typename Q::Scalar theta;
  return log3(q, theta);
}

/// The Jacobian of log3 from the angle and rotation vector that log3 returned.
template <typename Scalar, typename V3>
Eigen::Matrix<typename V3::Scalar, 3, 3> Jlog3(const Scalar& theta, const Eigen::MatrixBase<V3>& r);
template <typename Scalar, typename V3, typename M3>
void Jlog3(const Scalar& theta, const Eigen::MatrixBase<V3>& r, Eigen::MatrixBase<M3>& J);
template <typename Scalar, typename V3, typename M3>
void Jlog3(const Scalar& theta, const Eigen::MatrixBase<V3>& r, Eigen::MatrixBase<M3>&& J) {
  Jlog3(theta, r, J);
}
/// Jlog3 of a rotation matrix.
template <typename M3>
Eigen::Matrix<typename M3::Scalar, 3, 3> Jlog3(const Eigen::MatrixBase<M3>& R) {
  typename M3::Scalar theta;
  const Eigen::Matrix<typename M3::Scalar, 3, 1> r = log3(R, theta);
  return Jlog3(theta, r);
}

/// The derivative of Jlog3(R exp3(t u)) with respect to t at t = 0.
template <typename M3, typename V3>
Eigen::Matrix<typename M3::Scalar, 3, 3> Hlog3(const Eigen::MatrixBase<M3>& R, const Eigen::MatrixBase<V3>& u);

// --- SE(3) -----------------------------------------------------------------------------------------------

/// The placement exp(nu) of a twist nu = (v, w).
template <typename D>
SE3Tpl<typename D::Scalar, 0> exp6(const MotionDense<D>& nu);
template <typename V6>
SE3Tpl<typename V6::Scalar, 0> exp6(const Eigen::MatrixBase<V6>& nu);
/// exp(nu) as (p, x, y, z, w).
template <typename V6>
Eigen::Matrix<typename V6::Scalar, 7, 1> exp6_quat(const Eigen::MatrixBase<V6>& nu);

/// The twist log(M).
template <typename S, int O>
MotionTpl<S, O> log6(const SE3Tpl<S, O>& M);
/// log6 of a homogeneous matrix (the last row is not read).
template <typename M4>
MotionTpl<typename M4::Scalar, 0> log6(const Eigen::MatrixBase<M4>& H);
/// log6 of (p, x, y, z, w).
template <typename V7>
MotionTpl<typename V7::Scalar, 0> log6_quat(const Eigen::MatrixBase<V7>& q);

/// The right Jacobian of exp6 at nu.
template <typename D>
Eigen::Matrix<typename D::Scalar, 6, 6> Jexp6(const MotionDense<D>& nu);
template <typename V6>
Eigen::Matrix<typename V6::Scalar, 6, 6> Jexp6(const Eigen::MatrixBase<V6>& nu);
template <typename D, typename M6>
void Jexp6(const MotionDense<D>& nu, Eigen::MatrixBase<M6>& J);
template <typename D, typename M6>
void Jexp6(const MotionDense<D>& nu, Eigen::MatrixBase<M6>&& J) {
  Jexp6(nu, J);
}

/// The Jacobian of log6 at M.
template <typename S, int O>
Eigen::Matrix<S, 6, 6> Jlog6(const SE3Tpl<S, O>& M);
template <typename S, int O, typename M6>
void Jlog6(const SE3Tpl<S, O>& M, Eigen::MatrixBase<M6>& J);
template <typename S, int O, typename M6>
void Jlog6(const SE3Tpl<S, O>& M, Eigen::MatrixBase<M6>&& J) {
  Jlog6(M, J);
}

}  // namespace velkor

#include "velkor/spatial/explog.hxx"
