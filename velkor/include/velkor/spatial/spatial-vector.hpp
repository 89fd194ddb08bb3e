#pragma once
// Storage and linear arithmetic shared by spatial motions and spatial forces: one 6-vector, linear part
// (0-2) then angular part (3-5). `Dense` is the family the operands belong to (MotionDense or ForceDense), so
// a motion only adds to motions and a force only to forces.

#include <algorithm>
#include <cmath>

#include "velkor/spatial/skew.hpp"

namespace velkor {

template <typename Derived, template <typename> class Dense, typename _Scalar, int _Options>
class SpatialVectorTpl : public Dense<Derived> {
 public:
  typedef _Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 3, 1, _Options> Vector3;
  typedef Eigen::Matrix<Scalar, 6, 1, _Options> Vector6;
  typedef Eigen::VectorBlock<Vector6, 3> Segment;
  typedef const Eigen::VectorBlock<const Vector6, 3> ConstSegment;

  /// Six uniform draws in [-1, 1], linear x, y, z then angular x, y, z.
  static Derived Random() {
    Derived v;
    v.setRandom();
    return v;
  }
  static Derived Zero() { return Derived(); }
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

  Derived operator-() const { return Derived(Vector6(-m_data)); }
  template <typename D>
  VELKOR_ALWAYS_INLINE Derived operator+(const Dense<D>& o) const { return Derived(Vector6(m_data + o.derived().toVector())); }
  template <typename D>
  Derived operator-(const Dense<D>& o) const { return Derived(Vector6(m_data - o.derived().toVector())); }
  template <typename D>
  VELKOR_ALWAYS_INLINE Derived& operator+=(const Dense<D>& o) {
    m_data += o.derived().toVector();
    return self();
  }
  template <typename D>
  Derived& operator-=(const Dense<D>& o) {
    m_data -= o.derived().toVector();
    return self();
  }
  Derived operator*(const Scalar& a) const { return Derived(Vector6(m_data * a)); }
  friend Derived operator*(const Scalar& a, const Derived& v) { return v * a; }
  /// Multiplies by the reciprocal, computed once.
  Derived operator/(const Scalar& a) const { return Derived(Vector6(m_data * (Scalar(1) / a))); }
  Derived& operator*=(const Scalar& a) {
    m_data *= a;
    return self();
  }

  template <typename D>
  bool operator==(const Dense<D>& o) const { return m_data == o.derived().toVector(); }
  template <typename D>
  bool operator!=(const Dense<D>& o) const { return !(*this == o); }

  /// Each part: |a - b|^2 <= prec^2 min(|a|^2, |b|^2), the linear part first.
  template <typename D>
  bool isApprox(const Dense<D>& other, const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    const auto& o = other.derived();
    return (linear() - o.linear()).squaredNorm() <=
               prec * prec * std::min(o.linear().squaredNorm(), linear().squaredNorm()) &&
           (angular() - o.angular()).squaredNorm() <=
               prec * prec * std::min(o.angular().squaredNorm(), angular().squaredNorm());
  }
  /// Every coefficient within `prec` of zero (NaN is not).
  bool isZero(const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    for (int k = 0; k < 6; ++k)
      if (!(std::abs(m_data[k]) <= prec)) return false;
    return true;
  }

 protected:
  SpatialVectorTpl() : m_data(Vector6::Zero()) {}
  template <typename V6>
  explicit SpatialVectorTpl(const Eigen::MatrixBase<V6>& v) : m_data(v) {
    EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V6, 6);
  }
  template <typename V1, typename V2>
  SpatialVectorTpl(const Eigen::MatrixBase<V1>& linear, const Eigen::MatrixBase<V2>& angular) {
    m_data.template head<3>() = linear;
    m_data.template tail<3>() = angular;
  }
  Derived& self() { return static_cast<Derived&>(*this); }

  Vector6 m_data;
};

}  // namespace velkor
