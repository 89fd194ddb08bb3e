#pragma once
// Spatial inertias of rigid bodies in their sparse form (mass, centre of mass, rotational inertia).

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "velkor/spatial/motion.hpp"
#include "velkor/spatial/symmetric3.hpp"

namespace velkor {

/// The spatial inertia of a rigid body expressed in some frame: mass m, lever c (the centre of mass in that
/// frame) and rotational inertia I_C about the centre of mass with the frame's axes. Its 6x6 matrix (linear
/// first) is [[m I, -m [c]x], [m [c]x, I_C - m [c]x^2]]. No invariant is enforced.
template <typename _Scalar, int _Options>
class InertiaTpl : public InertiaBase<InertiaTpl<_Scalar, _Options>> {
 public:
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 6, 1, Options> Vector6;
  typedef Eigen::Matrix<Scalar, 10, 1, Options> Vector10;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef Symmetric3Tpl<_Scalar, _Options> Symmetric3;
  typedef MotionTpl<_Scalar, _Options> Motion;
  typedef ForceTpl<_Scalar, _Options> Force;
  typedef SE3Tpl<_Scalar, _Options> SE3;
  typedef PseudoInertiaTpl<_Scalar, _Options> PseudoInertia;
  typedef LogCholeskyParametersTpl<_Scalar, _Options> LogCholeskyParameters;

  /// The zero inertia.
  InertiaTpl() : m_mass(0), m_com(Vector3::Zero()), m_inertia() {}
  template <typename V3>
  InertiaTpl(const Scalar& mass, const Eigen::MatrixBase<V3>& com, const Symmetric3& rotational_inertia)
      : m_mass(mass), m_com(com), m_inertia(rotational_inertia) {}
  /// From a 3x3 rotational inertia, of which the lower triangle is read (no check).
  template <typename V3, typename M3>
  InertiaTpl(const Scalar& mass, const Eigen::MatrixBase<V3>& com, const Eigen::MatrixBase<M3>& rotational_inertia)
      : m_mass(mass), m_com(com), m_inertia(rotational_inertia) {}

  static InertiaTpl Zero() { return InertiaTpl(); }
  static InertiaTpl Identity() { return InertiaTpl(Scalar(1), Vector3::Zero(), Symmetric3::Identity()); }
  /// I_C = A A from six draws, then the lever from three, then the mass uniform in [0, 2].
  static InertiaTpl Random() {
    InertiaTpl I;
    I.m_inertia = Symmetric3::Random();
    for (int k = 0; k < 3; ++k) I.m_com[k] = internal::randomUnit<Scalar>();
    I.m_mass = internal::randomUnit<Scalar>() + Scalar(1);
    return I;
  }
  void setZero() {
    m_mass = Scalar(0);
    m_com.setZero();
    m_inertia.setZero();
  }
  void setIdentity() {
    m_mass = Scalar(1);
    m_com.setZero();
    m_inertia.setIdentity();
  }
  /// Mass in [0, 1], lever and the six coefficients uniform in [-1, 1] (I_C may be indefinite).
  void setRandom() {
    m_mass = internal::randomPositiveUnit<Scalar>();
    for (int k = 0; k < 3; ++k) m_com[k] = internal::randomUnit<Scalar>();
    m_inertia.setRandom();
  }

  const Scalar& mass() const { return m_mass; }
  Scalar& mass() { return m_mass; }
  const Vector3& lever() const { return m_com; }
  Vector3& lever() { return m_com; }
  const Symmetric3& inertia() const { return m_inertia; }
  Symmetric3& inertia() { return m_inertia; }

  /// The dense 6x6 matrix.
  Matrix6 matrix() const {
    Matrix6 M;
    M.template block<3, 3>(0, 0).setZero();
    M.template block<3, 3>(0, 0).diagonal().fill(m_mass);
    M.template block<3, 3>(3, 0) = alphaSkew(m_mass, m_com);
    M.template block<3, 3>(0, 3) = -M.template block<3, 3>(3, 0);
    M.template block<3, 3>(3, 3) = (m_inertia - alphaSkewSquareOf(m_mass, m_com)).matrix();
    return M;
  }
  operator Matrix6() const { return matrix(); }

  /// The inverse of the 6x6 matrix in closed form: [[I/m + S J S^T, S J], [-J S, J]], S = [c]x, J = I_C^-1.
  Matrix6 inverse() const {
    Matrix6 res;
    const Matrix3 J = m_inertia.inverse();
    const Matrix3 S = skew(m_com);
    res.template block<3, 3>(3, 3) = J;
    res.template block<3, 3>(0, 3).noalias() = S * J;
    res.template block<3, 3>(3, 0) = res.template block<3, 3>(0, 3).transpose();
    res.template block<3, 3>(0, 0).noalias() = res.template block<3, 3>(0, 3) * S.transpose();
    res.template block<3, 3>(0, 0).diagonal().array() += Scalar(1) / m_mass;
    return res;
  }

  /// The inertia seen from frame a when *this is expressed in b and M = aMb: (m, R c + p, R I_C R^T).
  template <typename S2, int O2>
  InertiaTpl se3Action(const SE3Tpl<S2, O2>& M) const {
    InertiaTpl res;
    res.m_mass = m_mass;
    res.m_com = M.translation();
    res.m_com.noalias() += M.rotation() * m_com;
    res.m_inertia = m_inertia.rotate(M.rotation());
    return res;
  }
  /// (m, R^T (c - p), R^T I_C R).
  template <typename S2, int O2>
  InertiaTpl se3ActionInverse(const SE3Tpl<S2, O2>& M) const {
    InertiaTpl res;
    res.m_mass = m_mass;
    const Vector3 d = m_com - M.translation();
    res.m_com.noalias() = M.rotation().transpose() * d;
    res.m_inertia = m_inertia.rotate(M.rotation().transpose());
    return res;
  }

  /// The inertia of the union of two bodies expressed in the same frame.
  InertiaTpl& operator+=(const InertiaTpl& other) {
    const Scalar eps = std::numeric_limits<Scalar>::epsilon();
    const Scalar m1 = m_mass, m2 = other.m_mass;
    const Scalar mm = m1 + m2;
    const Scalar k = Scalar(1) / std::max(mm, eps);
    const Vector3 d = m_com - other.m_com;
    m_com = k * (m1 * m_com + m2 * other.m_com);
    m_inertia += other.m_inertia;
    m_inertia -= alphaSkewSquareOf(Scalar(m1 * m2 * k), d);
    m_mass = mm;
    return *this;
  }
  InertiaTpl operator+(const InertiaTpl& other) const {
    InertiaTpl res(*this);
    return res += other;
  }
  /// Removes a body from a union: (A + B) - B = A. The parallel-axis factor m2 m / m1 divides by the clamped
  /// total mass max(m1, eps), as the sum does, so that zero-mass bodies stay finite.
  InertiaTpl& operator-=(const InertiaTpl& other) {
    const Scalar eps = std::numeric_limits<Scalar>::epsilon();
    const Scalar m1 = m_mass, m2 = other.m_mass;
    const Scalar mm = m1 - m2;
    const Scalar k = Scalar(1) / std::max(mm, eps);
    m_com = k * (m1 * m_com - m2 * other.m_com);
    const Vector3 d = m_com - other.m_com;
    m_inertia -= other.m_inertia;
    m_inertia += alphaSkewSquareOf(Scalar(m2 * mm / std::max(m1, eps)), d);
    m_mass = mm;
    return *this;
  }
  InertiaTpl operator-(const InertiaTpl& other) const {
    InertiaTpl res(*this);
    return res -= other;
  }

  /// The momentum I v as a force: f = m (v - c x w), tau = I_C w + c x f.
  template <typename D>
  Force operator*(const MotionDense<D>& v) const {
    Force f;
    mult(v.derived(), f);
    return f;
  }
  template <typename D, typename DF>
  void mult(const MotionDense<D>& v, ForceDense<DF>& f) const {
    auto& fo = f.derived();
    fo.linear() = m_mass * (v.derived().linear() - m_com.cross(v.derived().angular()));
    fo.angular() = m_inertia * v.derived().angular();
    fo.angular() += m_com.cross(fo.linear());
  }

  /// v^T I v (twice the kinetic energy), in closed form: m |v - c x w|^2 + w^T I_C w, with v at the origin.
  template <typename D>
  Scalar vtiv(const MotionDense<D>& v) const {
    const Vector3 vc = v.derived().linear() - m_com.cross(v.derived().angular());
    return m_mass * vc.squaredNorm() + m_inertia.vtiv(v.derived().angular());
  }
  /// The kinetic energy 1/2 v^T I v.
  template <typename D>
  Scalar kineticEnergy(const MotionDense<D>& v) const {
    return Scalar(0.5) * vtiv(v);
  }

  /// v x* (I v), the bias force of a body moving with velocity v.
  template <typename D>
  Force vxiv(const MotionDense<D>& v) const {
    const Force h = (*this) * v;
    return Motion(v.derived()).cross(h);
  }

  /// [v x*] I, written into M.
  template <typename D, typename M6>
  void vxi(const MotionDense<D>& v, Eigen::MatrixBase<M6>& M) const;
  template <typename D>
  Matrix6 vxi(const MotionDense<D>& v) const {
    Matrix6 M;
    vxi(v, M);
    return M;
  }
  /// I [v x], written into M.
  template <typename D, typename M6>
  void ivx(const MotionDense<D>& v, Eigen::MatrixBase<M6>& M) const;
  template <typename D>
  Matrix6 ivx(const MotionDense<D>& v) const {
    Matrix6 M;
    ivx(v, M);
    return M;
  }
  /// The time derivative of the inertia of a body moving with velocity v: [v x*] I - I [v x]. Its top-left
  /// block is zero.
  template <typename D, typename M6>
  void variation(const MotionDense<D>& v, Eigen::MatrixBase<M6>& M) const;
  template <typename D>
  Matrix6 variation(const MotionDense<D>& v) const {
    Matrix6 M;
    variation(v, M);
    return M;
  }

  bool operator==(const InertiaTpl& other) const {
    return m_mass == other.m_mass && m_com == other.m_com && m_inertia == other.m_inertia;
  }
  bool operator!=(const InertiaTpl& other) const { return !(*this == other); }
  /// Masses compared absolutely, lever and rotational inertia relatively (see Symmetric3Tpl::isApprox).
  bool isApprox(const InertiaTpl& other, const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    using std::abs;
    return abs(m_mass - other.m_mass) <= prec &&
           (m_com - other.m_com).squaredNorm() <=
               prec * prec * std::min(m_com.squaredNorm(), other.m_com.squaredNorm()) &&
           m_inertia.isApprox(other.m_inertia, prec);
  }
  bool isZero(const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    using std::abs;
    if (!(abs(m_mass) <= prec)) return false;
    for (int k = 0; k < 3; ++k)
      if (!(abs(m_com[k]) <= prec)) return false;
    return m_inertia.isZero(prec);
  }

  // Homogeneous solids centred at the origin, axes along the frame's axes.
  /// Sphere of radius r: 2/5 m r^2.
  static InertiaTpl FromSphere(const Scalar& mass, const Scalar& radius) {
    const Scalar a = radius * radius * Scalar(2) * mass / Scalar(5);
    return FromDiagonal(mass, a, a, a);
  }
  /// Ellipsoid of semi-axes (lx, ly, lz).
  static InertiaTpl FromEllipsoid(const Scalar& mass, const Scalar& x, const Scalar& y, const Scalar& z) {
    const Scalar a = mass * (y * y + z * z) / Scalar(5);
    const Scalar b = mass * (z * z + x * x) / Scalar(5);
    const Scalar c = mass * (x * x + y * y) / Scalar(5);
    return FromDiagonal(mass, a, b, c);
  }
  /// Cylinder of radius r and length l along z.
  static InertiaTpl FromCylinder(const Scalar& mass, const Scalar& radius, const Scalar& length) {
    const Scalar r2 = radius * radius;
    const Scalar a = (length * length / Scalar(12) + r2 * Scalar(0.25)) * mass;
    const Scalar c = r2 * Scalar(0.5) * mass;
    return FromDiagonal(mass, a, a, c);
  }
  /// Box of full edge lengths (x, y, z).
  static InertiaTpl FromBox(const Scalar& mass, const Scalar& x, const Scalar& y, const Scalar& z) {
    const Scalar a = mass * (y * y + z * z) / Scalar(12);
    const Scalar b = mass * (z * z + x * x) / Scalar(12);
    const Scalar c = mass * (x * x + y * y) / Scalar(12);
    return FromDiagonal(mass, a, b, c);
  }
  /// Capsule along z: a cylinder of radius r and height h with two hemispherical caps, uniform density.
  static InertiaTpl FromCapsule(const Scalar& mass, const Scalar& radius, const Scalar& height);

  /// The ten dynamic parameters [m, m c, I_O (xx, xy, yy, xz, yz, zz)], I_O = I_C - m [c]x^2 about the origin.
  Vector10 toDynamicParameters() const {
    Vector10 p;
    p[0] = m_mass;
    p.template segment<3>(1) = m_mass * m_com;
    p.template tail<6>() = (m_inertia - alphaSkewSquareOf(m_mass, m_com)).data();
    return p;
  }
  /// The inverse of toDynamicParameters; throws std::invalid_argument unless the vector has 10 rows.
  template <typename V>
  static InertiaTpl FromDynamicParameters(const Eigen::MatrixBase<V>& params);

  PseudoInertia toPseudoInertia() const;
  static InertiaTpl FromPseudoInertia(const PseudoInertia& pseudo_inertia);
  static InertiaTpl FromLogCholeskyParameters(const LogCholeskyParameters& log_cholesky);

  template <typename NewScalar>
  InertiaTpl<NewScalar, Options> cast() const {
    return InertiaTpl<NewScalar, Options>(NewScalar(m_mass), m_com.template cast<NewScalar>(),
                                          m_inertia.template cast<NewScalar>());
  }

  friend std::ostream& operator<<(std::ostream& os, const InertiaTpl& I) {
    os << "  m = " << I.m_mass << "\n";
    os << "  c = " << I.m_com.transpose() << "\n";
    os << "  I = \n" << I.m_inertia.matrix();
    return os;
  }

 protected:
  static InertiaTpl FromDiagonal(const Scalar& mass, const Scalar& a, const Scalar& b, const Scalar& c) {
    return InertiaTpl(mass, Vector3::Zero(), Symmetric3(a, Scalar(0), b, Scalar(0), Scalar(0), c));
  }

  Scalar m_mass;
  Vector3 m_com;
  Symmetric3 m_inertia;
};

namespace internal {
/// The message of a parameter vector of the wrong length:
/// "Wrong size: params(<rows>, 1) but should have the following shape (10, 1)".
inline std::string dynamicParametersSizeMessage(long rows) {
  std::ostringstream ss;
  ss << "(" << rows << ", " << 1 << ")";
  return "Wrong size: params" + ss.str() + " but should have the following shape (10, 1)";
}
}  // namespace internal

extern template class InertiaTpl<double, 0>;

}  // namespace velkor

#include "velkor/spatial/inertia.hxx"
#include "velkor/spatial/pseudo-inertia.hpp"
