#pragma once
// The pseudo-inertia and log-Cholesky forms of a rigid body's inertia, and their conversions.

#include <cmath>
#include <ostream>
#include <stdexcept>

#include "velkor/spatial/inertia.hpp"

namespace velkor {

/// The pseudo-inertia of a body about the origin of its frame: mass m, first moment h = m c and second moment
/// sigma = 1/2 tr(I_O) E - I_O, forming the 4x4 matrix [[sigma, h], [h^T, m]]. Members that read the
/// off-diagonal of sigma take its upper triangle. No invariant is enforced.
template <typename _Scalar, int _Options>
class PseudoInertiaTpl {
 public:
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 6, 1, Options> Vector6;
  typedef Eigen::Matrix<Scalar, 10, 1, Options> Vector10;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  typedef Eigen::Matrix<Scalar, 4, 4, Options> Matrix4;
  typedef InertiaTpl<_Scalar, _Options> Inertia;
  typedef Symmetric3Tpl<_Scalar, _Options> Symmetric3;

  Scalar mass;
  Vector3 h;
  Matrix3 sigma;

  /// The zero pseudo-inertia.
  PseudoInertiaTpl() : mass(0), h(Vector3::Zero()), sigma(Matrix3::Zero()) {}
  template <typename V3, typename M3>
  PseudoInertiaTpl(const Scalar& mass_, const Eigen::MatrixBase<V3>& h_, const Eigen::MatrixBase<M3>& sigma_)
      : mass(mass_), h(h_), sigma(sigma_) {}

  Matrix4 toMatrix() const {
    Matrix4 M;
    M.template topLeftCorner<3, 3>() = sigma;
    M.template block<3, 1>(0, 3) = h;
    M.template block<1, 3>(3, 0) = h.transpose();
    M(3, 3) = mass;
    return M;
  }
  /// m = M33, h = M(0..2, 3), sigma = the upper-left block; the bottom row is not read.
  template <typename M4>
  static PseudoInertiaTpl FromMatrix(const Eigen::MatrixBase<M4>& M) {
    EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(M4, 4, 4);
    return PseudoInertiaTpl(M(3, 3), M.template block<3, 1>(0, 3), M.template topLeftCorner<3, 3>());
  }

  /// [m, h, I_O (xx, xy, yy, xz, yz, zz)] with I_O = tr(sigma) E - sigma (upper triangle of sigma).
  Vector10 toDynamicParameters() const {
    const Scalar t = sigma(2, 2) + sigma(1, 1) + sigma(0, 0);
    Vector10 p;
    p << mass, h[0], h[1], h[2], t - sigma(0, 0), Scalar(0) * t - sigma(0, 1), t - sigma(1, 1),
        Scalar(0) * t - sigma(0, 2), Scalar(0) * t - sigma(1, 2), t - sigma(2, 2);
    return p;
  }
  /// The inverse of toDynamicParameters; throws std::invalid_argument unless the vector has 10 rows.
  template <typename V>
  static PseudoInertiaTpl FromDynamicParameters(const Eigen::MatrixBase<V>& p) {
    if (p.rows() != 10 || p.cols() != 1)
      throw std::invalid_argument(internal::dynamicParametersSizeMessage(long(p.rows())));
    const Scalar s = Scalar(0.5) * (p[6] + p[9] + p[4]);
    Matrix3 sigma_;
    sigma_(0, 0) = s - p[4];
    sigma_(1, 1) = s - p[6];
    sigma_(2, 2) = s - p[9];
    sigma_(0, 1) = sigma_(1, 0) = Scalar(0) * s - p[5];
    sigma_(0, 2) = sigma_(2, 0) = Scalar(0) * s - p[7];
    sigma_(1, 2) = sigma_(2, 1) = Scalar(0) * s - p[8];
    return PseudoInertiaTpl(p[0], p.template segment<3>(1), sigma_);
  }

  /// c = h / m (no test of m), I_C = I_O - m X[c].
  Inertia toInertia() const {
    const Vector10 p = toDynamicParameters();
    const Vector3 c = h / mass;
    Symmetric3 I(Vector6(p.template tail<6>()));
    I += alphaSkewSquareOf(mass, c);
    return Inertia(mass, c, I);
  }
  static PseudoInertiaTpl FromInertia(const Inertia& I) {
    const Vector3 h_ = I.mass() * I.lever();
    const Symmetric3 I_O = I.inertia() - alphaSkewSquareOf(I.mass(), I.lever());
    const Scalar s = Scalar(0.5) * (I_O.data()[5] + I_O.data()[2] + I_O.data()[0]);
    Matrix3 sigma_ = Scalar(0) * s * Matrix3::Ones() - I_O.matrix();
    sigma_.diagonal().array() += s;
    return PseudoInertiaTpl(I.mass(), h_, sigma_);
  }

  template <typename NewScalar>
  PseudoInertiaTpl<NewScalar, Options> cast() const {
    return PseudoInertiaTpl<NewScalar, Options>(NewScalar(mass), h.template cast<NewScalar>(),
                                                sigma.template cast<NewScalar>());
  }
  bool operator==(const PseudoInertiaTpl& o) const { return mass == o.mass && h == o.h && sigma == o.sigma; }
  bool operator!=(const PseudoInertiaTpl& o) const { return !(*this == o); }

  friend std::ostream& operator<<(std::ostream& os, const PseudoInertiaTpl& P) {
    os << "  m = " << P.mass << "\n";
    os << "  h = " << P.h.transpose() << "\n";
    os << "  sigma = \n" << P.sigma;
    return os;
  }
};

/// The log-Cholesky parameters theta = (alpha, d1, d2, d3, s12, s23, s13, t1, t2, t3) of an inertia: the
/// pseudo-inertia is e^(2 alpha) U U^T with U = [[e^d1, s12, s13, t1], [0, e^d2, s23, t2], [0, 0, e^d3, t3],
/// [0, 0, 0, 1]]. Every real 10-vector is a physically consistent inertia.
template <typename _Scalar, int _Options>
class LogCholeskyParametersTpl {
 public:
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 6, 1, Options> Vector6;
  typedef Eigen::Matrix<Scalar, 10, 1, Options> Vector10;
  typedef Eigen::Matrix<Scalar, 10, 10, Options> Matrix10;
  typedef InertiaTpl<_Scalar, _Options> Inertia;
  typedef PseudoInertiaTpl<_Scalar, _Options> PseudoInertia;
  typedef Symmetric3Tpl<_Scalar, _Options> Symmetric3;

  Vector10 parameters;

  /// All ten parameters zero (mass 1, I_C = 2 E).
  LogCholeskyParametersTpl() : parameters(Vector10::Zero()) {}
  /// From a vector of any length; throws std::invalid_argument unless it has 10 rows.
  template <typename V>
  explicit LogCholeskyParametersTpl(const Eigen::MatrixBase<V>& params) {
    if (params.rows() != 10 || params.cols() != 1)
      throw std::invalid_argument(internal::dynamicParametersSizeMessage(long(params.rows())));
    parameters = params;
  }

  /// pi = e^(2 alpha) (1, t, J22 + J33, -J12, J11 + J33, -J13, -J23, J11 + J22), J = U U^T without alpha.
  Vector10 toDynamicParameters() const {
    using std::exp;
    const Scalar* q = parameters.data();
    const Scalar d1 = q[1], d2 = q[2], d3 = q[3], s12 = q[4], s23 = q[5], s13 = q[6], t1 = q[7], t2 = q[8],
                 t3 = q[9];
    const Scalar e2 = exp(d2), e3 = exp(d3);
    const Scalar J11 = exp(Scalar(2) * d1) + s12 * s12 + s13 * s13 + t1 * t1;
    const Scalar J22 = exp(Scalar(2) * d2) + s23 * s23 + t2 * t2;
    const Scalar J33 = exp(Scalar(2) * d3) + t3 * t3;
    const Scalar J12 = s12 * e2 + s13 * s23 + t1 * t2;
    const Scalar J13 = s13 * e3 + t1 * t3;
    const Scalar J23 = s23 * e3 + t2 * t3;
    Vector10 pi;
    pi << Scalar(1), t1, t2, t3, J22 + J33, -J12, J11 + J33, -J13, -J23, J11 + J22;
    pi *= exp(Scalar(2) * q[0]);
    return pi;
  }
  PseudoInertia toPseudoInertia() const { return PseudoInertia::FromDynamicParameters(toDynamicParameters()); }
  Inertia toInertia() const {
    const Vector10 pi = toDynamicParameters();
    const Scalar m = pi[0];
    const Vector3 c = pi.template segment<3>(1) / m;
    Symmetric3 I(Vector6(pi.template tail<6>()));
    I += alphaSkewSquareOf(m, c);
    return Inertia(m, c, I);
  }
  /// d pi / d theta (rows in pi's order, columns in theta's order).
  Matrix10 calculateJacobian() const {
    using std::exp;
    const Scalar* q = parameters.data();
    const Scalar d1 = q[1], d2 = q[2], d3 = q[3], s12 = q[4], s23 = q[5], s13 = q[6], t1 = q[7], t2 = q[8],
                 t3 = q[9];
    const Scalar h = exp(Scalar(2) * q[0]);
    const Scalar e1s = exp(Scalar(2) * d1), e2 = exp(d2), e2s = exp(Scalar(2) * d2), e3 = exp(d3),
                 e3s = exp(Scalar(2) * d3);
    enum { M = 0, HX = 1, HY = 2, HZ = 3, XX = 4, XY = 5, YY = 6, XZ = 7, YZ = 8, ZZ = 9 };
    enum { A = 0, D1 = 1, D2 = 2, D3 = 3, S12 = 4, S23 = 5, S13 = 6, T1 = 7, T2 = 8, T3 = 9 };
    Matrix10 G = Matrix10::Zero();
    G.col(A) = Scalar(2) * toDynamicParameters();
    G(YY, D1) = G(ZZ, D1) = Scalar(2) * h * e1s;
    G(XX, D2) = G(ZZ, D2) = Scalar(2) * h * e2s;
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

  template <typename NewScalar>
  LogCholeskyParametersTpl<NewScalar, Options> cast() const {
    return LogCholeskyParametersTpl<NewScalar, Options>(parameters.template cast<NewScalar>());
  }
  bool operator==(const LogCholeskyParametersTpl& o) const { return parameters == o.parameters; }
  bool operator!=(const LogCholeskyParametersTpl& o) const { return !(*this == o); }

  friend std::ostream& operator<<(std::ostream& os, const LogCholeskyParametersTpl& p) {
    static const char* const names[10] = {"alpha", "d1", "d2", "d3", "s12", "s23", "s13", "t1", "t2", "t3"};
    for (int k = 0; k < 10; ++k) {
      if (k > 0) os << "\n";
      os << "  " << names[k] << ": " << p.parameters[k];
    }
    return os;
  }
};

template <typename S, int O>
inline PseudoInertiaTpl<S, O> InertiaTpl<S, O>::toPseudoInertia() const {
  return PseudoInertia::FromInertia(*this);
}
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
  sigma *= m;
  return FromPseudoInertia(PseudoInertia(m, m * Vector3(t1, t2, t3), sigma));
}

extern template class PseudoInertiaTpl<double, 0>;
extern template class LogCholeskyParametersTpl<double, 0>;

}  // namespace velkor
