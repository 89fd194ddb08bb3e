#pragma once
// Rigid transforms (placements), elements of SE(3).

#include <algorithm>
#include <cmath>
#include <ostream>

#include "velkor/spatial/inertia.hpp"
#include "velkor/spatial/motion.hpp"

namespace velkor {

/// The placement aMb of a frame b in a frame a: rotation R (the axes of b in a) and translation p (the origin
/// of b in a), mapping a point x_b to x_a = R x_b + p. Joint placements are named liMi (in the parent joint),
/// world placements oMi. Nothing re-orthonormalises R; the inverse rotation is always R^T.
template <typename _Scalar, int _Options>
class SE3Tpl : public SE3Base<SE3Tpl<_Scalar, _Options>> {
 public:
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  typedef Eigen::Matrix<Scalar, 4, 4, Options> Matrix4;
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef Eigen::Quaternion<Scalar, Options> Quaternion;
  typedef MotionTpl<_Scalar, _Options> Motion;
  typedef ForceTpl<_Scalar, _Options> Force;
  typedef InertiaTpl<_Scalar, _Options> Inertia;
  typedef Matrix4 HomogeneousMatrixType;
  typedef Matrix6 ActionMatrixType;

  /// The identity.
  SE3Tpl() : m_rotation(Matrix3::Identity()), m_translation(Vector3::Zero()) {}
  /// The identity (the integer's value is not read).
  explicit SE3Tpl(int) : SE3Tpl() {}
  template <typename M3, typename V3>
  SE3Tpl(const Eigen::MatrixBase<M3>& R, const Eigen::MatrixBase<V3>& p) : m_rotation(R), m_translation(p) {}
  /// R from the quaternion's coefficients as they are (a non-unit quaternion gives a non-rotation).
  template <typename Q, typename V3>
  SE3Tpl(const Eigen::QuaternionBase<Q>& q, const Eigen::MatrixBase<V3>& p)
      : m_rotation(q.toRotationMatrix()), m_translation(p) {}
  /// From a homogeneous matrix [[R, p], [*, *]]; the last row is not read.
  template <typename M4>
  explicit SE3Tpl(const Eigen::MatrixBase<M4>& H)
      : m_rotation(H.template topLeftCorner<3, 3>()), m_translation(H.template block<3, 1>(0, 3)) {
    EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(M4, 4, 4);
  }

  static SE3Tpl Identity() { return SE3Tpl(); }
  /// A uniform random rotation and a translation uniform in [-1, 1]^3 (six draws, the rotation's first).
  static SE3Tpl Random() {
    SE3Tpl M;
    M.setRandom();
    return M;
  }
  SE3Tpl& setIdentity() {
    m_rotation.setIdentity();
    m_translation.setZero();
    return *this;
  }
  SE3Tpl& setRandom();

  const Matrix3& rotation() const { return m_rotation; }
  Matrix3& rotation() { return m_rotation; }
  const Vector3& translation() const { return m_translation; }
  Vector3& translation() { return m_translation; }
  template <typename M3>
  void rotation(const Eigen::MatrixBase<M3>& R) { m_rotation = R; }
  template <typename V3>
  void translation(const Eigen::MatrixBase<V3>& p) { m_translation = p; }

  /// (R^T, -R^T p).
  SE3Tpl inverse() const {
    SE3Tpl res;
    res.m_rotation = m_rotation.transpose();
    res.m_translation.noalias() = -res.m_rotation * m_translation;
    return res;
  }

  /// [[R, [p]x R], [0, R]]: maps the 6-vector of a motion in b to the same motion in a.
  Matrix6 toActionMatrix() const {
    Matrix6 X;
    X.template block<3, 3>(0, 0) = m_rotation;
    X.template block<3, 3>(0, 3).noalias() = skew(m_translation) * m_rotation;
    X.template block<3, 3>(3, 0).setZero();
    X.template block<3, 3>(3, 3) = m_rotation;
    return X;
  }
  /// [[R^T, -R^T [p]x], [0, R^T]], the action matrix of the inverse, formed without inverting.
  Matrix6 toActionMatrixInverse() const {
    Matrix6 X;
    X.template block<3, 3>(0, 0) = m_rotation.transpose();
    X.template block<3, 3>(0, 3).noalias() = -m_rotation.transpose() * skew(m_translation);
    X.template block<3, 3>(3, 0).setZero();
    X.template block<3, 3>(3, 3) = m_rotation.transpose();
    return X;
  }
  /// [[R, 0], [[p]x R, R]]: maps the 6-vector of a force in b to the same force in a.
  Matrix6 toDualActionMatrix() const {
    Matrix6 X;
    X.template block<3, 3>(0, 0) = m_rotation;
    X.template block<3, 3>(0, 3).setZero();
    X.template block<3, 3>(3, 0).noalias() = skew(m_translation) * m_rotation;
    X.template block<3, 3>(3, 3) = m_rotation;
    return X;
  }
  /// [[R, p], [0 0 0 1]].
  Matrix4 toHomogeneousMatrix() const {
    Matrix4 H;
    H.template topLeftCorner<3, 3>() = m_rotation;
    H.template block<3, 1>(0, 3) = m_translation;
    H.template bottomRows<1>() << Scalar(0), Scalar(0), Scalar(0), Scalar(1);
    return H;
  }

  /// Points: R x + p.
  template <typename V3>
  Vector3 act(const Eigen::MatrixBase<V3>& x) const {
    Vector3 res = m_translation;
    res.noalias() += m_rotation * x;
    return res;
  }
  /// Points: R^T (x - p).
  template <typename V3>
  Vector3 actInv(const Eigen::MatrixBase<V3>& x) const {
    const Vector3 d = x - m_translation;
    Vector3 res;
    res.noalias() = m_rotation.transpose() * d;
    return res;
  }
  /// Composition aMc = aMb * bMc.
  VELKOR_ALWAYS_INLINE SE3Tpl act(const SE3Tpl& m) const {
    SE3Tpl res;
    res.m_rotation.noalias() = m_rotation * m.m_rotation;
    res.m_translation = m_translation;
    res.m_translation.noalias() += m_rotation * m.m_translation;
    return res;
  }
  /// bMa * aMc = R^T R_m, R^T (p_m - p).
  VELKOR_ALWAYS_INLINE SE3Tpl actInv(const SE3Tpl& m) const {
    SE3Tpl res;
    res.m_rotation.noalias() = m_rotation.transpose() * m.m_rotation;
    const Vector3 d = m.m_translation - m_translation;
    res.m_translation.noalias() = m_rotation.transpose() * d;
    return res;
  }
  template <typename D>
  VELKOR_ALWAYS_INLINE Motion act(const MotionDense<D>& m) const { return Motion(m.derived()).se3Action(*this); }
  template <typename D>
  VELKOR_ALWAYS_INLINE Motion actInv(const MotionDense<D>& m) const { return Motion(m.derived()).se3ActionInverse(*this); }
  template <typename D>
  Force act(const ForceDense<D>& f) const { return Force(f.derived()).se3Action(*this); }
  template <typename D>
  Force actInv(const ForceDense<D>& f) const { return Force(f.derived()).se3ActionInverse(*this); }
  Inertia act(const Inertia& I) const { return I.se3Action(*this); }
  Inertia actInv(const Inertia& I) const { return I.se3ActionInverse(*this); }

  VELKOR_ALWAYS_INLINE SE3Tpl operator*(const SE3Tpl& m) const { return act(m); }
  template <typename V3>
  Vector3 operator*(const Eigen::MatrixBase<V3>& x) const { return act(x); }
  template <typename D>
  Motion operator*(const MotionDense<D>& m) const { return act(m); }
  template <typename D>
  Force operator*(const ForceDense<D>& f) const { return act(f); }
  Inertia operator*(const Inertia& I) const { return act(I); }

  bool operator==(const SE3Tpl& m) const { return m_rotation == m.m_rotation && m_translation == m.m_translation; }
  bool operator!=(const SE3Tpl& m) const { return !(*this == m); }

  /// |R - R_m|^2 <= prec^2 min(|R|^2, |R_m|^2) (Frobenius), then the same for the translations.
  bool isApprox(const SE3Tpl& m, const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    return (m_rotation - m.m_rotation).squaredNorm() <=
               prec * prec * std::min(m_rotation.squaredNorm(), m.m_rotation.squaredNorm()) &&
           (m_translation - m.m_translation).squaredNorm() <=
               prec * prec * std::min(m_translation.squaredNorm(), m.m_translation.squaredNorm());
  }
  /// |R_ii - 1| <= prec min(|R_ii|, 1), |R_ij| <= prec off the diagonal, |p_i| <= prec.
  bool isIdentity(const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    using std::abs;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const Scalar r = m_rotation(i, j);
        if (i == j) {
          if (!(abs(r - Scalar(1)) <= prec * std::min(abs(r), Scalar(1)))) return false;
        } else if (!(abs(r) <= prec)) {
          return false;
        }
      }
    for (int i = 0; i < 3; ++i)
      if (!(abs(m_translation[i]) <= prec)) return false;
    return true;
  }
  /// True when R^T R = I within prec (Eigen's isUnitary) and det R > 0.
  bool isNormalized(const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    return m_rotation.isUnitary(prec) && m_rotation.determinant() > Scalar(0);
  }
  /// Replaces R by the nearest rotation of the unit quaternion of R.
  void normalize() {
    Quaternion q(m_rotation);
    q.normalize();
    m_rotation = q.toRotationMatrix();
  }
  SE3Tpl normalized() const {
    SE3Tpl res(*this);
    res.normalize();
    return res;
  }

  /// A exp6(alpha log6(A^-1 B)): A for alpha = 0, B for alpha = 1, extrapolated outside [0, 1].
  static SE3Tpl Interpolate(const SE3Tpl& A, const SE3Tpl& B, const Scalar& alpha);

  template <typename NewScalar>
  SE3Tpl<NewScalar, Options> cast() const {
    return SE3Tpl<NewScalar, Options>(m_rotation.template cast<NewScalar>(),
                                      m_translation.template cast<NewScalar>());
  }

  friend std::ostream& operator<<(std::ostream& os, const SE3Tpl& M) {
    os << "  R =\n" << M.m_rotation << std::endl;
    os << "  p = " << M.m_translation.transpose() << std::endl;
    return os;
  }

 protected:
  Matrix3 m_rotation;
  Vector3 m_translation;
};

/// A uniformly distributed unit quaternion from three uniform draws u1, u2, u3 in [0, 1].
template <typename Scalar>
inline Eigen::Quaternion<Scalar> drawRandomQuaternion() {
  using std::cos;
  using std::sin;
  using std::sqrt;
  static const Scalar pi = Scalar(3.141592653589793238462643383279502884L);
  const Scalar u1 = internal::randomPositiveUnit<Scalar>();
  const Scalar u2 = internal::randomPositiveUnit<Scalar>();
  const Scalar u3 = internal::randomPositiveUnit<Scalar>();
  const Scalar s1 = sqrt(Scalar(1) - u1), s2 = sqrt(u1);
  const Scalar a2 = Scalar(2) * pi * u2, a3 = Scalar(2) * pi * u3;
  // Eigen's constructor takes (w, x, y, z).
  return Eigen::Quaternion<Scalar>(s1 * sin(a2), s1 * cos(a2), s2 * sin(a3), s2 * cos(a3));
}

template <typename S, int O>
inline SE3Tpl<S, O>& SE3Tpl<S, O>::setRandom() {
  m_rotation = drawRandomQuaternion<S>().toRotationMatrix();
  for (int k = 0; k < 3; ++k) m_translation[k] = internal::randomUnit<S>();
  return *this;
}

extern template class SE3Tpl<double, 0>;

}  // namespace velkor

#include "velkor/spatial/explog.hpp"

namespace velkor {

template <typename S, int O>
inline SE3Tpl<S, O> SE3Tpl<S, O>::Interpolate(const SE3Tpl& A, const SE3Tpl& B, const S& alpha) {
  const MotionTpl<S, O> nu = log6(A.actInv(B)) * alpha;
  return A.act(exp6(nu));
}

}  // namespace velkor
