#pragma once
// Spatial force vectors (wrenches): elements of se(3)*.

#include <algorithm>
#include <ostream>

#include "velkor/spatial/motion.hpp"

namespace velkor {

/// A spatial force as one 6-vector: linear part f (0-2), then angular part tau (3-5), the torque about the
/// origin of the frame the force is expressed in.
template <typename _Scalar, int _Options>
class ForceTpl : public SpatialVectorTpl<ForceTpl<_Scalar, _Options>, ForceDense, _Scalar, _Options> {
  typedef SpatialVectorTpl<ForceTpl<_Scalar, _Options>, ForceDense, _Scalar, _Options> Base;

 public:
  typedef _Scalar Scalar;
  enum { Options = _Options };
  using typename Base::Vector3;
  using typename Base::Vector6;
  using typename Base::Segment;
  using typename Base::ConstSegment;
  using Base::angular;
  using Base::linear;
  using Base::toVector;

  /// The zero force.
  ForceTpl() = default;
  template <typename V1, typename V2>
  ForceTpl(const Eigen::MatrixBase<V1>& linear, const Eigen::MatrixBase<V2>& angular) : Base(linear, angular) {}
  template <typename V6>
  explicit ForceTpl(const Eigen::MatrixBase<V6>& v) : Base(v) {}
  template <typename D>
  ForceTpl(const ForceDense<D>& o) : Base(o.derived().toVector()) {}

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
    return ForceTpl<NewScalar, Options>(this->m_data.template cast<NewScalar>());
  }

  friend std::ostream& operator<<(std::ostream& os, const ForceTpl& f) {
    os << "  f = " << f.linear().transpose() << std::endl;
    os << "tau = " << f.angular().transpose() << std::endl;
    return os;
  }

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
