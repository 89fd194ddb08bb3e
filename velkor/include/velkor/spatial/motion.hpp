#pragma once
// Spatial motion vectors (twists): elements of se(3).

#include <algorithm>
#include <ostream>

#include "velkor/spatial/skew.hpp"

namespace velkor {

/// A spatial motion (velocity or acceleration) as one 6-vector: linear part v (0-2), then angular part w (3-5).
/// The linear part is the velocity of the point at the origin of the frame the motion is expressed in.
template <typename _Scalar, int _Options>
class MotionTpl : public MotionDense<MotionTpl<_Scalar, _Options>> {
 public:
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 6, 1, Options> Vector6;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  typedef Eigen::Matrix<Scalar, 4, 4, Options> Matrix4;
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef Eigen::VectorBlock<Vector6, 3> Segment;
  typedef const Eigen::VectorBlock<const Vector6, 3> ConstSegment;

  /// The zero motion.
  MotionTpl() : m_data(Vector6::Zero()) {}
  template <typename V1, typename V2>
  MotionTpl(const Eigen::MatrixBase<V1>& linear, const Eigen::MatrixBase<V2>& angular) {
    m_data.template head<3>() = linear;
    m_data.template tail<3>() = angular;
  }
  template <typename V6>
  explicit MotionTpl(const Eigen::MatrixBase<V6>& v) : m_data(v) {
    EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V6, 6);
  }
  template <typename D>
  MotionTpl(const MotionDense<D>& m) : m_data(m.derived().toVector()) {}

  static MotionTpl Zero() { return MotionTpl(); }
  /// Six uniform draws in [-1, 1], linear x, y, z then angular x, y, z.
  static MotionTpl Random() {
    MotionTpl m;
    m.setRandom();
    return m;
  }
  void setZero() { m_data.setZero(); }
  void setRandom() {
    for (int k = 0; k < 6; ++k) m_data[k] = internal::randomUnit<Scalar>();
  }

  Segment linear() { return m_data.template head<3>(); }
  ConstSegment linear() const { return m_data.template head<3>(); }
  Segment angular() { return m_data.template tail<3>(); }
  ConstSegment angular() const { return m_data.template tail<3>(); }
  template <typename V>
  void linear(const Eigen::MatrixBase<V>& v) { m_data.template head<3>() = v; }
  template <typename V>
  void angular(const Eigen::MatrixBase<V>& w) { m_data.template tail<3>() = w; }
  Vector6& toVector() { return m_data; }
  const Vector6& toVector() const { return m_data; }

  MotionTpl operator-() const { return MotionTpl(Vector6(-m_data)); }
  template <typename D>
  MotionTpl operator+(const MotionDense<D>& m) const { return MotionTpl(Vector6(m_data + m.derived().toVector())); }
  template <typename D>
  MotionTpl operator-(const MotionDense<D>& m) const { return MotionTpl(Vector6(m_data - m.derived().toVector())); }
  template <typename D>
  MotionTpl& operator+=(const MotionDense<D>& m) {
    m_data += m.derived().toVector();
    return *this;
  }
  template <typename D>
  MotionTpl& operator-=(const MotionDense<D>& m) {
    m_data -= m.derived().toVector();
    return *this;
  }
  MotionTpl operator*(const Scalar& a) const { return MotionTpl(Vector6(m_data * a)); }
  friend MotionTpl operator*(const Scalar& a, const MotionTpl& m) { return m * a; }
  /// Multiplies by the reciprocal, computed once.
  MotionTpl operator/(const Scalar& a) const { return MotionTpl(Vector6(m_data * (Scalar(1) / a))); }
  MotionTpl& operator*=(const Scalar& a) {
    m_data *= a;
    return *this;
  }

  template <typename D>
  bool operator==(const MotionDense<D>& m) const { return m_data == m.derived().toVector(); }
  template <typename D>
  bool operator!=(const MotionDense<D>& m) const { return !(*this == m); }

  /// Each part: |a - b|^2 <= prec^2 min(|a|^2, |b|^2), the linear part first.
  template <typename D>
  bool isApprox(const MotionDense<D>& m, const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    const auto& o = m.derived();
    return (linear() - o.linear()).squaredNorm() <=
               prec * prec * std::min(o.linear().squaredNorm(), linear().squaredNorm()) &&
           (angular() - o.angular()).squaredNorm() <=
               prec * prec * std::min(o.angular().squaredNorm(), angular().squaredNorm());
  }
  bool isZero(const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    for (int k = 0; k < 6; ++k)
      if (!(prec >= std::abs(m_data[k]))) return false;
    return true;
  }

  /// The motion cross product (ad_self m): (w x v2 + v x w2, w x w2).
  template <typename D>
  MotionTpl cross(const MotionDense<D>& m) const {
    const auto& o = m.derived();
    MotionTpl res;
    res.linear() = angular().cross(o.linear()) + linear().cross(o.angular());
    res.angular() = angular().cross(o.angular());
    return res;
  }
  /// The dual cross product (ad*_self f): (w x f, v x f + w x tau).
  template <typename D>
  ForceTpl<_Scalar, _Options> cross(const ForceDense<D>& f) const;
  template <typename D>
  MotionTpl operator^(const MotionDense<D>& m) const { return cross(m); }
  template <typename D>
  ForceTpl<_Scalar, _Options> operator^(const ForceDense<D>& f) const { return cross(f); }

  /// Power: v.f + w.tau.
  template <typename D>
  Scalar dot(const ForceDense<D>& f) const {
    return linear().dot(f.derived().linear()) + angular().dot(f.derived().angular());
  }

  /// The adjoint action of the placement M = (R, p): (R v + p x R w, R w).
  template <typename S2, int O2>
  MotionTpl se3Action(const SE3Tpl<S2, O2>& M) const {
    MotionTpl res;
    res.angular().noalias() = M.rotation() * angular();
    res.linear().noalias() = M.rotation() * linear();
    res.linear() += M.translation().cross(res.angular());
    return res;
  }
  /// The action of the inverse placement: (R^T (v - p x w), R^T w).
  template <typename S2, int O2>
  MotionTpl se3ActionInverse(const SE3Tpl<S2, O2>& M) const {
    MotionTpl res;
    res.angular().noalias() = M.rotation().transpose() * angular();
    const Vector3 tmp = linear() - M.translation().cross(angular());
    res.linear().noalias() = M.rotation().transpose() * tmp;
    return res;
  }

  /// [v x] = [[w]x, [v]x; 0, [w]x], acting on motions.
  Matrix6 toActionMatrix() const {
    Matrix6 X;
    X.template block<3, 3>(0, 0) = skew(angular());
    X.template block<3, 3>(0, 3) = skew(linear());
    X.template block<3, 3>(3, 0).setZero();
    X.template block<3, 3>(3, 3) = X.template block<3, 3>(0, 0);
    return X;
  }
  /// [v x*] = [[w]x, 0; [v]x, [w]x], acting on forces.
  Matrix6 toDualActionMatrix() const {
    Matrix6 X;
    X.template block<3, 3>(0, 0) = skew(angular());
    X.template block<3, 3>(0, 3).setZero();
    X.template block<3, 3>(3, 0) = skew(linear());
    X.template block<3, 3>(3, 3) = X.template block<3, 3>(0, 0);
    return X;
  }
  /// [[w]x, v; 0, 0].
  Matrix4 toHomogeneousMatrix() const {
    Matrix4 M;
    M.template block<3, 3>(0, 0) = skew(angular());
    M.template block<3, 1>(0, 3) = linear();
    M.row(3).setZero();
    return M;
  }

  template <typename NewScalar>
  MotionTpl<NewScalar, Options> cast() const {
    return MotionTpl<NewScalar, Options>(m_data.template cast<NewScalar>());
  }

  friend std::ostream& operator<<(std::ostream& os, const MotionTpl& m) {
    os << "  v = " << m.linear().transpose() << std::endl;
    os << "  w = " << m.angular().transpose() << std::endl;
    return os;
  }

 protected:
  Vector6 m_data;
};

/// The classic (frame) linear acceleration a + w x v of a frame with spatial velocity (v, w) and spatial
/// acceleration (a, alpha).
template <typename D1, typename D2>
inline Eigen::Matrix<typename D1::Scalar, 3, 1> classicAcceleration(const MotionDense<D1>& v,
                                                                     const MotionDense<D2>& a) {
  return a.derived().linear() + v.derived().angular().cross(v.derived().linear());
}
/// The classic acceleration of frame B expressed in B, from the velocity and acceleration of frame A and the
/// placement aMb: R^T (a + alpha x p + w x (v + w x p)).
template <typename D1, typename D2, typename S, int O>
inline Eigen::Matrix<typename D1::Scalar, 3, 1> classicAcceleration(const MotionDense<D1>& v,
                                                                     const MotionDense<D2>& a,
                                                                     const SE3Tpl<S, O>& aMb) {
  typedef Eigen::Matrix<typename D1::Scalar, 3, 1> Vector3;
  const auto& w = v.derived().angular();
  const Vector3& p = aMb.translation();
  const Vector3 vB = v.derived().linear() + w.cross(p);
  const Vector3 aB = a.derived().linear() + a.derived().angular().cross(p) + w.cross(vB);
  return aMb.rotation().transpose() * aB;
}

extern template class MotionTpl<double, 0>;

}  // namespace velkor

#include "velkor/spatial/force.hpp"
