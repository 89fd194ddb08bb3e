#pragma once
// Small spatial operations that the joints need beyond the spatial algebra: rotations built from an axis and
// a (cos, sin) pair or from raw quaternion coefficients, rotations and cross products about a coordinate
// axis, and the action of a placement on a set of motions stored as the columns of a 6-row matrix.

#include <math.h>

#include <cmath>

#include <Eigen/Core>

#include "velkor/math/sincos.hpp"
#include "velkor/spatial/spatial.hpp"

namespace velkor {

/// The rotation c I + s [a]x + (1 - c) a a^T about a (used as stored, not normalised).
template <typename V3, typename Scalar>
inline Eigen::Matrix<Scalar, 3, 3> axisRotation(const Eigen::MatrixBase<V3>& a, const Scalar& c, const Scalar& s) {
  const Scalar t = Scalar(1) - c;
  const Scalar ax = a[0], ay = a[1], az = a[2];
  Eigen::Matrix<Scalar, 3, 3> R;
  R(0, 0) = t * ax * ax + c;
  R(1, 1) = t * ay * ay + c;
  R(2, 2) = t * az * az + c;
  const Scalar txy = t * ax * ay, txz = t * ax * az, tyz = t * ay * az;
  R(1, 0) = txy + s * az;
  R(0, 1) = txy - s * az;
  R(2, 0) = txz - s * ay;
  R(0, 2) = txz + s * ay;
  R(2, 1) = tyz + s * ax;
  R(1, 2) = tyz - s * ax;
  return R;
}

/// The rotation matrix of the quaternion (x, y, z, w) taken as it stands: a non-unit quaternion gives a matrix
/// that is not a rotation.
template <typename Scalar, typename M3>
inline void quaternionRotation(const Scalar& x, const Scalar& y, const Scalar& z, const Scalar& w,
                               Eigen::MatrixBase<M3>& R) {
  const Scalar x2 = x + x, y2 = y + y, z2 = z + z;
  const Scalar xx = x * x2, yy = y * y2, zz = z * z2;
  const Scalar xy = x * y2, xz = x * z2, yz = y * z2;
  const Scalar xw = w * x2, yw = w * y2, zw = w * z2;
  R(0, 0) = Scalar(1) - (yy + zz);
  R(0, 1) = xy - zw;
  R(0, 2) = xz + yw;
  R(1, 0) = xy + zw;
  R(1, 1) = Scalar(1) - (xx + zz);
  R(1, 2) = yz - xw;
  R(2, 0) = xz - yw;
  R(2, 1) = yz + xw;
  R(2, 2) = Scalar(1) - (xx + yy);
}

namespace internal {

/// Sine and cosine of one angle, computed together where the C library offers it.
template <typename Scalar>
inline void sinCos(const Scalar& a, Scalar& s, Scalar& c) {
  using std::cos;
  using std::sin;
  s = sin(a);
  c = cos(a);
}
inline void sinCos(const double& a, double& s, double& c) { math::sinCos(a, s, c); }

/// Operations about the coordinate axis `axis` (0, 1, 2 for x, y, z): with i = axis + 1 and j = axis + 2
/// (mod 3), the elementary rotation by (c, s) maps (v_i, v_j) to (c v_i - s v_j, s v_i + c v_j).
template <int axis>
struct CartesianAxis {
  enum { i = (axis + 1) % 3, j = (axis + 2) % 3 };

  template <typename Scalar>
  static Eigen::Matrix<Scalar, 3, 1> unit() {
    Eigen::Matrix<Scalar, 3, 1> e = Eigen::Matrix<Scalar, 3, 1>::Zero();
    e[axis] = Scalar(1);
    return e;
  }
  /// alpha e x v.
  template <typename Scalar, typename V3>
  static Eigen::Matrix<Scalar, 3, 1> alphaCross(const Scalar& alpha, const Eigen::MatrixBase<V3>& v) {
    Eigen::Matrix<Scalar, 3, 1> r;
    r[axis] = Scalar(0);
    r[i] = -alpha * v[j];
    r[j] = alpha * v[i];
    return r;
  }
  template <typename Scalar>
  static Eigen::Matrix<Scalar, 3, 3> rotation(const Scalar& c, const Scalar& s) {
    Eigen::Matrix<Scalar, 3, 3> R = Eigen::Matrix<Scalar, 3, 3>::Zero();
    R(axis, axis) = Scalar(1);
    R(i, i) = c;
    R(j, j) = c;
    R(i, j) = -s;
    R(j, i) = s;
    return R;
  }
  /// R v.
  template <typename Scalar, typename V3>
  static Eigen::Matrix<Scalar, 3, 1> rotate(const Scalar& c, const Scalar& s, const Eigen::MatrixBase<V3>& v) {
    Eigen::Matrix<Scalar, 3, 1> r;
    r[axis] = v[axis];
    r[i] = c * v[i] - s * v[j];
    r[j] = s * v[i] + c * v[j];
    return r;
  }
  /// R^T v.
  template <typename Scalar, typename V3>
  static Eigen::Matrix<Scalar, 3, 1> rotateInv(const Scalar& c, const Scalar& s, const Eigen::MatrixBase<V3>& v) {
    Eigen::Matrix<Scalar, 3, 1> r;
    r[axis] = v[axis];
    r[i] = c * v[i] + s * v[j];
    r[j] = -s * v[i] + c * v[j];
    return r;
  }
};

}  // namespace internal

/// The action of the placement X on each column of a 6-row matrix of motions: (R v + p x R w, R w).
template <typename M6x, typename S, int O>
inline Eigen::Matrix<S, 6, M6x::ColsAtCompileTime, O, 6, M6x::MaxColsAtCompileTime> se3ActOnMotionSet(
    const Eigen::MatrixBase<M6x>& set, const SE3Tpl<S, O>& X) {
  Eigen::Matrix<S, 6, M6x::ColsAtCompileTime, O, 6, M6x::MaxColsAtCompileTime> res(6, set.cols());
  for (Eigen::Index k = 0; k < set.cols(); ++k) {
    res.col(k).template tail<3>().noalias() = X.rotation() * set.col(k).template tail<3>();
    res.col(k).template head<3>().noalias() = X.rotation() * set.col(k).template head<3>();
    res.col(k).template head<3>() += X.translation().cross(res.col(k).template tail<3>().eval());
  }
  return res;
}

/// The inverse action of X written column by column into `out` (which may be a block of a larger matrix and
/// may not alias `set`): (R^T (v - p x w), R^T w).
template <typename M6x, typename S, int O, typename Out>
inline void se3ActInvOnMotionSet(const Eigen::MatrixBase<M6x>& set, const SE3Tpl<S, O>& X,
                                 const Eigen::MatrixBase<Out>& out_) {
  Eigen::MatrixBase<Out>& out = const_cast<Eigen::MatrixBase<Out>&>(out_);
  for (Eigen::Index k = 0; k < set.cols(); ++k) {
    const Eigen::Matrix<S, 3, 1> w = set.col(k).template tail<3>();
    const Eigen::Matrix<S, 3, 1> d = set.col(k).template head<3>() - X.translation().cross(w);
    out.col(k).template head<3>().noalias() = X.rotation().transpose() * d;
    out.col(k).template tail<3>().noalias() = X.rotation().transpose() * w;
  }
}

/// The inverse action of X on each column of a 6-row matrix of motions, as a new matrix.
template <typename M6x, typename S, int O>
inline Eigen::Matrix<S, 6, M6x::ColsAtCompileTime, O, 6, M6x::MaxColsAtCompileTime> se3ActInvOnMotionSet(
    const Eigen::MatrixBase<M6x>& set, const SE3Tpl<S, O>& X) {
  Eigen::Matrix<S, 6, M6x::ColsAtCompileTime, O, 6, M6x::MaxColsAtCompileTime> res(6, set.cols());
  se3ActInvOnMotionSet(set, X, res);
  return res;
}

}  // namespace velkor
