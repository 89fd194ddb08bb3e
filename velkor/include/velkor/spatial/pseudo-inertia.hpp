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
  Vector10 toDynamicParameters() const;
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
  Matrix10 calculateJacobian() const;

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

extern template class PseudoInertiaTpl<double, 0>;
extern template class LogCholeskyParametersTpl<double, 0>;

}  // namespace velkor

#include "velkor/spatial/pseudo-inertia.hxx"
