#pragma once
// Spatial force vectors (wrenches): elements of se(3)*.

#include <algorithm>
#include <ostream>

#include "velkor/spatial/motion.hpp"

namespace velkor {

/// A spatial force as one 6-vector: linear part f (0-2), then angular part tau (3-5), the torque about the
/// origin of the frame the force is expressed in.
template <typename _Scalar, int _Options>
class ForceTpl : public ForceDense<ForceTpl<_Scalar, _Options>> {
 public:
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 6, 1, Options> Vector6;
  typedef Eigen::VectorBlock<Vector6, 3> Segment;
  typedef const Eigen::VectorBlock<const Vector6, 3> ConstSegment;

  /// The zero force.
  ForceTpl() : m_data(Vector6::Zero()) {}
  template <typename V1, typename V2>
  ForceTpl(const Eigen::MatrixBase<V1>& linear, const Eigen::MatrixBase<V2>& angular) {
    m_data.template head<3>() = linear;
    m_data.template tail<3>() = angular;
  }
  template <typename V6>
  explicit ForceTpl(const Eigen::MatrixBase<V6>& f) : m_data(f) {
    EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V6, 6);
  }
  template <typename D>
  ForceTpl(const ForceDense<D>& f) : m_data(f.derived().toVector()) {}

  static ForceTpl Zero() { return ForceTpl(); }
  /// Six uniform draws in [-1, 1], in index order.
  static ForceTpl Random() {
    ForceTpl f;
    f.setRandom();
    return f;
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
  void linear(const Eigen::MatrixBase<V>& f) { m_data.template head<3>() = f; }
  template <typename V>
  void angular(const Eigen::MatrixBase<V>& n) { m_data.template tail<3>() = n; }
  Vector6& toVector() { return m_data; }
  const Vector6& toVector() const { return m_data; }

  ForceTpl operator-() const { return ForceTpl(Vector6(-m_data)); }
  template <typename D>
  ForceTpl operator+(const ForceDense<D>& f) const { return ForceTpl(Vector6(m_data + f.derived().toVector())); }
  template <typename D>
  ForceTpl operator-(const ForceDense<D>& f) const { return ForceTpl(Vector6(m_data - f.derived().toVector())); }
  template <typename D>
  ForceTpl& operator+=(const ForceDense<D>& f) {
    m_data += f.derived().toVector();
    return *this;
  }
  template <typename D>
  ForceTpl& operator-=(const ForceDense<D>& f) {
    m_data -= f.derived().toVector();
    return *this;
  }
  ForceTpl operator*(const Scalar& a) const { return ForceTpl(Vector6(m_data * a)); }
  friend ForceTpl operator*(const Scalar& a, const ForceTpl& f) { return f * a; }
  /// Multiplies by the reciprocal, computed once.
  ForceTpl operator/(const Scalar& a) const { return ForceTpl(Vector6(m_data * (Scalar(1) / a))); }
  ForceTpl& operator*=(const Scalar& a) {
    m_data *= a;
    return *this;
  }

  template <typename D>
  bool operator==(const ForceDense<D>& f) const { return m_data == f.derived().toVector(); }
  template <typename D>
  bool operator!=(const ForceDense<D>& f) const { return !(*this == f); }

  template <typename D>
  bool isApprox(const ForceDense<D>& f, const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    const auto& o = f.derived();
    return (linear() - o.linear()).squaredNorm() <=
               prec * prec * std::min(linear().squaredNorm(), o.linear().squaredNorm()) &&
           (angular() - o.angular()).squaredNorm() <=
               prec * prec * std::min(angular().squaredNorm(), o.angular().squaredNorm());
  }
  bool isZero(const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    for (int k = 0; k < 6; ++k)
      if (!(std::abs(m_data[k]) <= prec)) return false;
    return true;
  }

  /// Power: tau.w + f.v.
  template <typename D>
  Scalar dot(const MotionDense<D>& m) const {
    return angular().dot(m.derived().angular()) + linear().dot(m.derived().linear());
  }

  /// The dual action of the placement M = (R, p): (R f, R tau + p x R f).
  template <typename S2, int O2>
  ForceTpl se3Action(const SE3Tpl<S2, O2>& M) const {
    ForceTpl res;
    res.linear().noalias() = M.rotation() * linear();
    res.angular().noalias() = M.rotation() * angular();
    res.angular() += M.translation().cross(res.linear());
    return res;
  }
  /// The dual action of the inverse placement: (R^T f, R^T (tau - p x f)).
  template <typename S2, int O2>
  ForceTpl se3ActionInverse(const SE3Tpl<S2, O2>& M) const {
    ForceTpl res;
    res.linear().noalias() = M.rotation().transpose() * linear();
    const Vector3 tmp = angular() - M.translation().cross(linear());
    res.angular().noalias() = M.rotation().transpose() * tmp;
    return res;
  }

  template <typename NewScalar>
  ForceTpl<NewScalar, Options> cast() const {
    return ForceTpl<NewScalar, Options>(m_data.template cast<NewScalar>());
  }

  friend std::ostream& operator<<(std::ostream& os, const ForceTpl& f) {
    os << "  f = " << f.linear().transpose() << std::endl;
    os << "tau = " << f.angular().transpose() << std::endl;
    return os;
  }

 protected:
  Vector6 m_data;
};

template <typename S, int O>
template <typename D>
inline ForceTpl<S, O> MotionTpl<S, O>::cross(const ForceDense<D>& f) const {
  const auto& o = f.derived();
  ForceTpl<S, O> res;
  res.linear() = angular().cross(o.linear());
  res.angular() = linear().cross(o.linear()) + angular().cross(o.angular());
  return res;
}

extern template class ForceTpl<double, 0>;

}  // namespace velkor
