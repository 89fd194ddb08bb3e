#pragma once
// What every configuration group shares: the assignment modes of the Jacobian writers, the random draws, and
// the logarithm kernels of the rotation and rigid-motion groups (planar angle, quaternion logarithm, the
// Jacobians of the logarithms) in the form the difference operations use, on the maps of spatial/explog.hpp.
//
// Conventions: increments are applied on the right (q (+) v = q exp(v)), quaternions are stored (x, y, z, w),
// rigid-motion tangent vectors put the linear part first. Output arguments are taken as const references to
// Eigen expressions and written through const_cast, so that blocks and segments can be passed directly.

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "velkor/fwd.hpp"
#include "velkor/spatial/explog.hpp"

namespace velkor {

/// How a Jacobian writer combines its result with the destination: overwrite, add, or subtract. Any other
/// value writes nothing.
enum AssignmentOperatorType { ASSIGN = 0, ADD = 1, SUBTRACT = 2 };
typedef AssignmentOperatorType AssignmentMode;

namespace internal {
namespace liegroup {

/// Writable access to an output expression.
template <typename D>
inline D& out(const Eigen::MatrixBase<D>& x) {
  return const_cast<D&>(x.derived());
}

/// dst (=, +=, -=) src according to `mode`.
template <typename Dst, typename Src>
inline void assign(const Eigen::MatrixBase<Dst>& dst, const Eigen::MatrixBase<Src>& src, AssignmentOperatorType mode) {
  Dst& d = out(dst);
  switch (mode) {
    case ASSIGN:
      d = src;
      break;
    case ADD:
      d += src;
      break;
    case SUBTRACT:
      d -= src;
      break;
    default:
      break;
  }
}

/// dst (=, +=, -=) identity: under ADD and SUBTRACT only the diagonal changes.
template <typename Dst>
inline void assignIdentity(const Eigen::MatrixBase<Dst>& dst, AssignmentOperatorType mode) {
  typedef typename Dst::Scalar Scalar;
  Dst& d = out(dst);
  switch (mode) {
    case ASSIGN:
      d.setIdentity();
      break;
    case ADD:
      d.diagonal().array() += Scalar(1);
      break;
    case SUBTRACT:
      d.diagonal().array() -= Scalar(1);
      break;
    default:
      break;
  }
}

/// Jout = T Jin column by column through a fixed-size temporary, so that Jout may be Jin itself.
template <typename MT, typename JinType, typename JoutType>
inline void applyColumns(const MT& T, const Eigen::MatrixBase<JinType>& Jin, const Eigen::MatrixBase<JoutType>& Jout) {
  typedef Eigen::Matrix<typename MT::Scalar, MT::RowsAtCompileTime, 1> Column;
  JoutType& J = out(Jout);
  for (Eigen::Index k = 0; k < Jin.cols(); ++k) {
    const Column c = T * Jin.col(k);
    J.col(k) = c;
  }
}

template <typename Scalar>
inline Scalar pi() {
  return Scalar(3.141592653589793238462643383279502884L);
}

// --- random draws -------------------------------------------------------------------------------------------
// One draw is an integer uniform over 0 .. 32767 taken from the C generator (its range is a multiple of 32768
// on every platform we build for, so the remainder keeps the draw uniform).

inline double randomDraw() { return static_cast<double>(std::rand() % 32768); }

/// A value in [-1, 1].
template <typename Scalar>
inline Scalar unitDraw() {
  const Scalar r = Scalar(randomDraw());
  return (r + r) / Scalar(32767) - Scalar(1);
}
/// An angle in [-pi, pi].
template <typename Scalar>
inline Scalar angleDraw() {
  const Scalar r = Scalar(randomDraw());
  return (r * (pi<Scalar>() + pi<Scalar>())) / Scalar(32767) - pi<Scalar>();
}
/// A value between `lower` and `upper` (equal bounds give the bound exactly). The interpolation falls back to a
/// weighted sum when the width of the interval overflows, so that finite bounds always give a finite value.
template <typename Scalar>
inline Scalar boundedDraw(const Scalar& lower, const Scalar& upper) {
  const Scalar t = Scalar(randomDraw()) / Scalar(32767);
  const Scalar width = upper - lower;
  if (std::isfinite(width)) return t * width + lower;
  return (Scalar(1) - t) * lower + t * upper;
}
/// A rotation drawn uniformly over SO(3) (subgroup algorithm on three draws), stored (x, y, z, w).
template <typename Scalar, typename Q4>
inline void quaternionDraw(const Eigen::MatrixBase<Q4>& qout) {
  using std::cos;
  using std::sin;
  using std::sqrt;
  Q4& q = out(qout);
  const Scalar u1 = Scalar(randomDraw()) / Scalar(32767);
  const Scalar a = sqrt(Scalar(1) - u1), b = sqrt(u1);
  const Scalar t1 = (pi<Scalar>() + pi<Scalar>()) * (Scalar(randomDraw()) / Scalar(32767));
  const Scalar t2 = (pi<Scalar>() + pi<Scalar>()) * (Scalar(randomDraw()) / Scalar(32767));
  q[0] = a * cos(t1);
  q[1] = b * sin(t2);
  q[2] = b * cos(t2);
  q[3] = a * sin(t1);
}

/// Whether a coordinate can be sampled between these bounds: both finite (NaN is refused as well).
template <typename Scalar>
inline bool isSampleable(const Scalar& lower, const Scalar& upper) {
  return std::isfinite(lower) && std::isfinite(upper);
}
/// The bound test of one coordinate of a group's block: throws std::range_error on an infinite bound.
template <typename Scalar>
inline void checkBound(const Scalar& lower, const Scalar& upper, int k) {
  if (lower <= -std::numeric_limits<Scalar>::infinity() || upper >= std::numeric_limits<Scalar>::infinity())
    throw std::range_error("non bounded limit. Cannot uniformly sample joint at rank " + std::to_string(k));
}

// --- quaternions --------------------------------------------------------------------------------------------

/// The Hamilton product a b of two stored quaternions (x, y, z, w).
template <typename Scalar, typename A, typename B>
inline Eigen::Matrix<Scalar, 4, 1> quaternionProduct(const A& a, const B& b) {
  Eigen::Matrix<Scalar, 4, 1> r;
  r[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  r[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  r[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
  r[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
  return r;
}
/// conj(a) b.
template <typename Scalar, typename A, typename B>
inline Eigen::Matrix<Scalar, 4, 1> relativeQuaternion(const A& a, const B& b) {
  const Eigen::Matrix<Scalar, 4, 1> ac(-a[0], -a[1], -a[2], a[3]);
  return quaternionProduct<Scalar>(ac, b);
}
/// The 3-vector x rotated by the stored quaternion g: x + 2 g_w (g_v x x) + 2 g_v x (g_v x x).
template <typename Scalar, typename Q, typename V3>
inline Eigen::Matrix<Scalar, 3, 1> quaternionRotate(const Q& g, const V3& x) {
  const Eigen::Matrix<Scalar, 3, 1> gv(g[0], g[1], g[2]);
  const Eigen::Matrix<Scalar, 3, 1> u = Scalar(2) * gv.cross(x);
  return x + g[3] * u + gv.cross(u);
}
/// The same rotated by conj(g), that is by the inverse rotation.
template <typename Scalar, typename Q, typename V3>
inline Eigen::Matrix<Scalar, 3, 1> quaternionRotateInverse(const Q& g, const V3& x) {
  const Eigen::Matrix<Scalar, 4, 1> c(-g[0], -g[1], -g[2], g[3]);
  return quaternionRotate<Scalar>(c, x);
}
/// The rotation matrix of a stored quaternion by the unit-quaternion formula (not normalised).
template <typename Scalar, typename Q>
inline Eigen::Matrix<Scalar, 3, 3> quaternionMatrix(const Q& q) {
  const Scalar x = q[0], y = q[1], z = q[2], w = q[3];
  const Scalar tx = 2 * x, ty = 2 * y, tz = 2 * z;
  const Scalar twx = tx * w, twy = ty * w, twz = tz * w;
  const Scalar txx = tx * x, txy = ty * x, txz = tz * x;
  const Scalar tyy = ty * y, tyz = tz * y, tzz = tz * z;
  Eigen::Matrix<Scalar, 3, 3> R;
  R << Scalar(1) - (tyy + tzz), txy - twz, txz + twy, txy + twz, Scalar(1) - (txx + tzz), tyz - twx, txz - twy,
      tyz + twx, Scalar(1) - (txx + tyy);
  return R;
}

/// Multiplies the entries by (3 - |x|^2) / 2, bringing a nearly unit vector closer to unit length.
template <typename V>
inline void firstOrderRenormalize(const Eigen::MatrixBase<V>& xout) {
  typedef typename V::Scalar Scalar;
  V& x = out(xout);
  const Scalar sigma = x.squaredNorm();
  x *= (Scalar(3) - sigma) * Scalar(0.5);
}
/// Divides the entries by their norm, unless it is zero or NaN.
template <typename V>
inline void normalizeBlock(const Eigen::MatrixBase<V>& xout) {
  typedef typename V::Scalar Scalar;
  V& x = out(xout);
  const Scalar s = x.squaredNorm();
  if (s > Scalar(0)) x /= std::sqrt(s);
}
template <typename V>
inline bool isUnitBlock(const Eigen::MatrixBase<V>& x, const typename V::Scalar& prec) {
  using std::abs;
  return abs(x.norm() - typename V::Scalar(1)) <= prec;
}

// --- logarithms ---------------------------------------------------------------------------------------------

/// The angle in [-pi, pi] of a planar rotation given by its four entries: the argument of (trace, R10 - R01),
/// accurate at every angle, where an arcsine or an arccosine of the entries would lose digits near 0 and a trace
/// that rounds above 2 still carries an angle of up to 2e-8. A trace below -2 is +pi or -pi by the sign of R10; a
/// rotation by pi gives +pi.
template <typename Scalar>
inline Scalar rotationAngle2(const Scalar& R00, const Scalar& R01, const Scalar& R10, const Scalar& R11) {
  using std::atan2;
  const Scalar tr = R00 + R11;
  if (tr < Scalar(-2)) return R10 >= Scalar(0) ? pi<Scalar>() : -pi<Scalar>();
  const Scalar s = R10 - R01;
  return atan2(s == Scalar(0) ? Scalar(0) : s, tr);
}

/// The rotation vector of a stored quaternion (q and -q give the same), with its angle theta.
template <typename Scalar, typename Q>
inline Eigen::Matrix<Scalar, 3, 1> quaternionLog3(const Q& qr, Scalar& theta) {
  return log3(Eigen::Quaternion<Scalar>(qr[3], qr[0], qr[1], qr[2]), theta);
}

/// The rigid-motion tangent vector (linear, angular) of the relative element (qr, t).
template <typename Scalar, typename Q, typename V3>
inline Eigen::Matrix<Scalar, 6, 1> quaternionLog6(const Q& qr, const V3& t) {
  Eigen::Matrix<Scalar, 7, 1> pq;
  pq << t[0], t[1], t[2], qr[0], qr[1], qr[2], qr[3];
  return log6_quat(pq).toVector();
}

/// The Jacobian of the SE(3) logarithm at the relative element (R, t), tangent order (linear, angular).
template <typename Scalar, typename M3, typename V3>
inline Eigen::Matrix<Scalar, 6, 6> jlog6(const M3& R, const V3& t) {
  Eigen::Matrix<Scalar, 6, 6> J;
  Jlog6(SE3Tpl<Scalar, 0>(Eigen::Matrix<Scalar, 3, 3>(R), Eigen::Matrix<Scalar, 3, 1>(t[0], t[1], t[2])), J);
  return J;
}

/// [x]x.
template <typename Scalar, typename V3>
inline Eigen::Matrix<Scalar, 3, 3> skewMatrix(const V3& x) {
  Eigen::Matrix<Scalar, 3, 3> S;
  S << Scalar(0), -x[2], x[1], x[2], Scalar(0), -x[0], -x[1], x[0], Scalar(0);
  return S;
}

}  // namespace liegroup
}  // namespace internal
}  // namespace velkor
