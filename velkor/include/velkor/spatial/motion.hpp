#pragma once
// Spatial motion vectors (twists): elements of se(3).

#include <algorithm>
#include <ostream>

#include "velkor/spatial/skew.hpp"
#include "velkor/spatial/spatial-vector.hpp"

namespace velkor {

/// A spatial motion (velocity or acceleration) as one 6-vector: linear part v (0-2), then angular part w (3-5).
/// The linear part is the velocity of the point at the origin of the frame the motion is expressed in.
template <typename _Scalar, int _Options>
class MotionTpl : public SpatialVectorTpl<MotionTpl<_Scalar, _Options>, MotionDense, _Scalar, _Options> {
  typedef SpatialVectorTpl<MotionTpl<_Scalar, _Options>, MotionDense, _Scalar, _Options> Base;

 public:
  typedef _Scalar Scalar;
  enum { Options = _Options };
  using typename Base::Vector3;
  using typename Base::Vector6;
  using typename Base::Segment;
  using typename Base::ConstSegment;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  typedef Eigen::Matrix<Scalar, 4, 4, Options> Matrix4;
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  using Base::angular;
  using Base::linear;
  using Base::toVector;

  /// The zero motion.
  MotionTpl() = default;
  template <typename V1, typename V2>
  MotionTpl(const Eigen::MatrixBase<V1>& linear, const Eigen::MatrixBase<V2>& angular) : Base(linear, angular) {}
  template <typename V6>
  explicit MotionTpl(const Eigen::MatrixBase<V6>& v) : Base(v) {}
  template <typename D>
  MotionTpl(const MotionDense<D>& o) : Base(o.derived().toVector()) {}

  /// The motion cross product (ad_self m): (w x v2 + v x w2, w x w2).
  template <typename D>
  VELKOR_ALWAYS_INLINE MotionTpl cross(const MotionDense<D>& m) const {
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
  VELKOR_ALWAYS_INLINE MotionTpl se3Action(const SE3Tpl<S2, O2>& M) const {
    MotionTpl res;
    res.angular().noalias() = M.rotation() * angular();
    res.linear().noalias() = M.rotation() * linear();
    res.linear() += M.translation().cross(res.angular());
    return res;
  }
  /// The action of the inverse placement: (R^T (v - p x w), R^T w).
  template <typename S2, int O2>
  VELKOR_ALWAYS_INLINE MotionTpl se3ActionInverse(const SE3Tpl<S2, O2>& M) const {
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
    return MotionTpl<NewScalar, Options>(this->m_data.template cast<NewScalar>());
  }

  friend std::ostream& operator<<(std::ostream& os, const MotionTpl& m) {
    os << "  v = " << m.linear().transpose() << std::endl;
    os << "  w = " << m.angular().transpose() << std::endl;
    return os;
  }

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
