/*
 * Defines members of InertiaTpl: products of the 6x6 inertia with a motion's cross-product
 * matrices, and factories that build an inertia from a capsule or from ten dynamic parameters. The
 * products expand matrix() into a local copy and fill the caller's 6x6 M block by block, linear
 * part first. The factories end with the rotational inertia taken about the centre of mass.
 * InertiaTpl and skew must already be declared when this code is read.
 */
#pragma once

#include <cmath>
#include <stdexcept>

namespace velkor {

// M = [v x*] I. As [v x*] = [[W, 0], [V, W]], the top rows need one product and the bottom rows
// two.
template <typename S, int O>
template <typename D, typename M6>
inline void InertiaTpl<S, O>::vxi(const MotionDense<D>& v, Eigen::MatrixBase<M6>& M) const {
  const Matrix6 I6 = matrix();
  const Matrix3 W = skew(v.derived().angular());
  const Matrix3 V = skew(v.derived().linear());
  M.template topRows<3>().noalias() = W * I6.template topRows<3>();
  M.template bottomRows<3>().noalias() = V * I6.template topRows<3>();
  // Accumulates onto the assignment above, so that must run first; M's previous contents are never
  // read.
  M.template bottomRows<3>().noalias() += W * I6.template bottomRows<3>();
}

// M = I [v x]. The factor [[W, V], [0, W]] now stands on the right and combines columns of I,
// hence the split by columns.
template <typename S, int O>
template <typename D, typename M6>
inline void InertiaTpl<S, O>::ivx(const MotionDense<D>& v, Eigen::MatrixBase<M6>& M) const {
  const Matrix6 I6 = matrix();
  const Matrix3 W = skew(v.derived().angular());
  const Matrix3 V = skew(v.derived().linear());
  M.template leftCols<3>().noalias() = I6.template leftCols<3>() * W;
  M.template rightCols<3>().noalias() = I6.template leftCols<3>() * V;
  M.template rightCols<3>().noalias() += I6.template rightCols<3>() * W;
}

// M = [v x*] I - I [v x], which is vxi minus ivx: the rate of change of an inertia carried along
// with velocity v. The result is symmetric, with off-diagonal blocks -m [v + w x c]x and its
// transpose.
template <typename S, int O>
template <typename D, typename M6>
inline void InertiaTpl<S, O>::variation(const MotionDense<D>& v, Eigen::MatrixBase<M6>& M) const {
  const Matrix6 I6 = matrix();
  const Matrix3 W = skew(v.derived().angular());
  const Matrix3 V = skew(v.derived().linear());
  const S m = m_mass;
  // Top-left: [w]x m I - m I [w]x = 0.
  M.template block<3, 3>(0, 0).setZero();
  // Top-right: [w]x (-m[c]x) - (m I [v]x + (-m[c]x) [w]x).
  M.template block<3, 3>(0, 3).noalias() = W * I6.template block<3, 3>(0, 3);
  M.template block<3, 3>(0, 3).noalias() -= I6.template block<3, 3>(0, 3) * W;
  M.template block<3, 3>(0, 3) -= m * V;
  // Bottom-left: [v]x m + [w]x (m[c]x) - (m[c]x) [w]x.
  M.template block<3, 3>(3, 0) = m * V;
  M.template block<3, 3>(3, 0).noalias() += W * I6.template block<3, 3>(3, 0);
  M.template block<3, 3>(3, 0).noalias() -= I6.template block<3, 3>(3, 0) * W;
  // Bottom-right: [v]x (-m[c]x) + [w]x Ib - (m[c]x [v]x + Ib [w]x).
  M.template block<3, 3>(3, 3).noalias() = V * I6.template block<3, 3>(0, 3);
  M.template block<3, 3>(3, 3).noalias() -= I6.template block<3, 3>(3, 0) * V;
  M.template block<3, 3>(3, 3).noalias() += W * I6.template block<3, 3>(3, 3);
  M.template block<3, 3>(3, 3).noalias() -= I6.template block<3, 3>(3, 3) * W;
}

// The height is that of the cylinder alone, so the total length is h + 2r. The radius must be
// non-zero, or the mass split below becomes 0/0.
template <typename S, int O>
inline InertiaTpl<S, O> InertiaTpl<S, O>::FromCapsule(const S& mass, const S& radius, const S& height) {
  using std::pow;
  const S pi = S(3.141592653589793238462643383279502884L);
  const S r = radius, h = height;
  const S v_h = S(2) / S(3) * pi * pow(r, 3);
  const S v_c = pi * r * r * h;
  // Mass is shared by volume at uniform density: r = 1, h = 4/3 gives each cap a quarter and the
  // cylinder half.
  const S m_h = v_h / (S(2) * v_h + v_c) * mass;
  const S m_c = v_c / (S(2) * v_h + v_c) * mass;
  // Distance from the capsule's centre to each cap's centre of mass; 83/320 m r^2 is a hemisphere's
  // transverse moment about its own centre of mass.
  const S d = S(0.375) * r + S(0.5) * h;
  // Transverse moment, with each cap moved out by d. For h = 0 and r = 1 it gives 0.140625 +
  // 0.259375 = 0.4 times the mass, a solid sphere's value, equal to c.
  const S a = S(2) * (m_h * d * d + S(0.259375) * m_h * r * r) + m_c * (S(0.25) * r * r + h * h / S(12));
  const S c = S(2) * (S(0.4) * m_h * r * r) + S(0.5) * m_c * r * r;
  return FromDiagonal(mass, a, a, c);
}

template <typename S, int O>
template <typename V>
inline InertiaTpl<S, O> InertiaTpl<S, O>::FromDynamicParameters(const Eigen::MatrixBase<V>& params) {
  // A row vector of ten is rejected too.
  if (params.rows() != 10 || params.cols() != 1)
    throw std::invalid_argument(internal::dynamicParametersSizeMessage(long(params.rows())));
  InertiaTpl res;
  res.m_mass = params[0];
  // The vector holds m c, not c, so the mass must be non-zero.
  res.m_com = params.template segment<3>(1) / res.m_mass;
  // Still about the frame origin here; the shift below needs the mass and centre already set. With
  // m = 2 and c = (0, 0, 1), an xx entry of 5 becomes 3 and zz is unchanged.
  res.m_inertia = Symmetric3(Vector6(params.template tail<6>()));
  // I_C = I_O - m X[c] = I_O + m [c]x^2.
  res.m_inertia += alphaSkewSquareOf(res.m_mass, res.m_com);
  return res;
}

}  // namespace velkor
