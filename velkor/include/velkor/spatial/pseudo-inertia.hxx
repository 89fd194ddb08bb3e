/*
 * Turns log-Cholesky parameters into dynamic parameters, their Jacobian or an inertia, and links
 * InertiaTpl to its pseudo-inertia form. The parameter vector and the direct route to an inertia
 * both expand J = U U^T by hand, and the Jacobian differentiates that same expansion, so a change
 * to the parametrisation must be made in all three. Parameters are read in the order alpha, d1,
 * d2, d3, s12, s23, s13, t1, t2, t3, with s23 before s13.
 */
#pragma once

#include <cmath>

namespace velkor {

template <typename S, int O>
inline typename LogCholeskyParametersTpl<S, O>::Vector10 LogCholeskyParametersTpl<S, O>::toDynamicParameters() const {
  using std::exp;
  const Scalar* q = parameters.data();
  const Scalar d1 = q[1], d2 = q[2], d3 = q[3], s12 = q[4], s23 = q[5], s13 = q[6], t1 = q[7], t2 = q[8],
               t3 = q[9];
  // No e^d1 is needed: U11 is alone in its column, so it enters J11 only, as a square.
  const Scalar e2 = exp(d2), e3 = exp(d3);
  const Scalar J11 = exp(Scalar(2) * d1) + s12 * s12 + s13 * s13 + t1 * t1;
  const Scalar J22 = exp(Scalar(2) * d2) + s23 * s23 + t2 * t2;
  const Scalar J33 = exp(Scalar(2) * d3) + t3 * t3;
  const Scalar J12 = s12 * e2 + s13 * s23 + t1 * t2;
  const Scalar J13 = s13 * e3 + t1 * t3;
  const Scalar J23 = s23 * e3 + t2 * t3;
  Vector10 pi;
  // Rotational entries are tr(J) E - J, so each diagonal one sums the other two J terms. All-zero
  // parameters give J = E and diagonal entries of 2.
  pi << Scalar(1), t1, t2, t3, J22 + J33, -J12, J11 + J33, -J13, -J23, J11 + J22;
  // Scaling comes last because e^(2 alpha) multiplies all ten entries, mass included.
  pi *= exp(Scalar(2) * q[0]);
  return pi;
}

template <typename S, int O>
inline typename LogCholeskyParametersTpl<S, O>::Matrix10 LogCholeskyParametersTpl<S, O>::calculateJacobian() const {
  using std::exp;
  const Scalar* q = parameters.data();
  const Scalar d1 = q[1], d2 = q[2], d3 = q[3], s12 = q[4], s23 = q[5], s13 = q[6], t1 = q[7], t2 = q[8],
               t3 = q[9];
  const Scalar h = exp(Scalar(2) * q[0]);
  const Scalar e1s = exp(Scalar(2) * d1), e2 = exp(d2), e2s = exp(Scalar(2) * d2), e3 = exp(d3),
               e3s = exp(Scalar(2) * d3);
  // Row and column indices of G; the inertia rows run xx, xy, yy, xz, yz, zz.
  enum { M = 0, HX = 1, HY = 2, HZ = 3, XX = 4, XY = 5, YY = 6, XZ = 7, YZ = 8, ZZ = 9 };
  enum { A = 0, D1 = 1, D2 = 2, D3 = 3, S12 = 4, S23 = 5, S13 = 6, T1 = 7, T2 = 8, T3 = 9 };
  // Only non-zero derivatives are written below, so the rest must start at zero.
  Matrix10 G = Matrix10::Zero();
  // Alpha appears only in the common factor e^(2 alpha), so its column is twice the vector itself.
  // It is also the only column that touches the mass row.
  G.col(A) = Scalar(2) * toDynamicParameters();
  // d1 changes J11 alone, which is in the yy and zz entries but not xx.
  G(YY, D1) = G(ZZ, D1) = Scalar(2) * h * e1s;
  G(XX, D2) = G(ZZ, D2) = Scalar(2) * h * e2s;
  // Products of inertia are -J entries, hence the minus sign here and in the other off-diagonal
  // rows.
  G(XY, D2) = -h * s12 * e2;
  G(XX, D3) = G(YY, D3) = Scalar(2) * h * e3s;
  G(XZ, D3) = -h * s13 * e3;
  G(YZ, D3) = -h * s23 * e3;
  G(XY, S12) = -h * e2;
  G(YY, S12) = G(ZZ, S12) = Scalar(2) * h * s12;
  G(XX, S23) = G(ZZ, S23) = Scalar(2) * h * s23;
  G(XY, S23) = -h * s13;
  G(YZ, S23) = -h * e3;
  G(XY, S13) = -h * s23;
  G(YY, S13) = G(ZZ, S13) = Scalar(2) * h * s13;
  G(XZ, S13) = -h * e3;
  G(HX, T1) = h;
  G(XY, T1) = -h * t2;
  G(YY, T1) = G(ZZ, T1) = Scalar(2) * h * t1;
  G(XZ, T1) = -h * t3;
  G(HY, T2) = h;
  G(XX, T2) = G(ZZ, T2) = Scalar(2) * h * t2;
  G(XY, T2) = -h * t1;
  G(YZ, T2) = -h * t3;
  G(HZ, T3) = h;
  G(XX, T3) = G(YY, T3) = Scalar(2) * h * t3;
  G(XZ, T3) = -h * t1;
  G(YZ, T3) = -h * t2;
  return G;
}

// FromInertia moves the rotational inertia from the centre of mass to the frame origin before
// forming sigma.
template <typename S, int O>
inline PseudoInertiaTpl<S, O> InertiaTpl<S, O>::toPseudoInertia() const {
  return PseudoInertia::FromInertia(*this);
}
// Divides by the pseudo-inertia's mass to recover the centre, so that mass must be non-zero.
template <typename S, int O>
inline InertiaTpl<S, O> InertiaTpl<S, O>::FromPseudoInertia(const PseudoInertia& pseudo_inertia) {
  return pseudo_inertia.toInertia();
}
/// m = e^(2 alpha), h = m t and sigma = m J, then through the pseudo-inertia.
template <typename S, int O>
inline InertiaTpl<S, O> InertiaTpl<S, O>::FromLogCholeskyParameters(const LogCholeskyParameters& lc) {
  using std::exp;
  const S* q = lc.parameters.data();
  const S d1 = q[1], d2 = q[2], d3 = q[3], s12 = q[4], s23 = q[5], s13 = q[6], t1 = q[7], t2 = q[8], t3 = q[9];
  const S E1 = exp(d1), E2 = exp(d2), E3 = exp(d3);
  const S m = exp(S(2) * q[0]);
  Matrix3 sigma;
  sigma(0, 0) = E1 * E1 + s12 * s12 + s13 * s13 + t1 * t1;
  sigma(1, 1) = E2 * E2 + s23 * s23 + t2 * t2;
  sigma(2, 2) = E3 * E3 + t3 * t3;
  sigma(0, 1) = sigma(1, 0) = s12 * E2 + s13 * s23 + t1 * t2;
  sigma(0, 2) = sigma(2, 0) = s13 * E3 + t1 * t3;
  sigma(1, 2) = sigma(2, 1) = s23 * E3 + t2 * t3;
  // Sigma was filled with J alone; the mass factor is applied once here, and separately to t
  // below.
  sigma *= m;
  // The centre of mass comes out as t, and t drops out of I_C. With t = (1, 0, 0) and the rest
  // zero, I_O = diag(2, 3, 3) and the shift subtracts diag(0, 1, 1), leaving 2 E.
  return FromPseudoInertia(PseudoInertia(m, m * Vector3(t1, t2, t3), sigma));
}

}  // namespace velkor
