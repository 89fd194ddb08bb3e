/*
 * Implements the algebra of a motion subspace whose linear rows are zero, working on the angular
 * block alone. Products skip the zero rows, and only the operations that return a dense matrix
 * build all six, linear rows first. Nothing derived from the block is cached, so a change made
 * through the writable accessor shows in the next call.
 */
#pragma once
// Motion subspaces with zero linear rows over a stored 3 x N angular block (the spherical ZYX and universal
// joints, whose subspace depends on the configuration).

#include "velkor/multibody/joint/joint-common.hpp"

namespace velkor {

/// S = (0; A) with the angular block A (3 x N) stored in `m_S`.
template <typename Derived, typename _Scalar, int _Options, int N>
struct JointMotionSubspaceAngularBase : JointMotionSubspaceBase<Derived, _Scalar, _Options, N> {
  typedef JointMotionSubspaceBase<Derived, _Scalar, _Options, N> Base;
  typedef _Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 3, N, _Options> AngularBlock;
  typedef typename Base::DenseBase DenseBase;
  typedef typename Base::TangentVector TangentVector;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;
  typedef typename Base::Inertia Inertia;

  // Eigen leaves fixed-size matrices uninitialised, so the zero fill is what makes reads and
  // comparisons defined before the block is first written.
  JointMotionSubspaceAngularBase() : m_S(AngularBlock::Zero()) {}

  const AngularBlock& angularSubspace() const { return m_S; }
  AngularBlock& angularSubspace() { return m_S; }

  DenseBase matrix_impl() const {
    DenseBase S;
    S << Eigen::Matrix<Scalar, 3, N>::Zero(), m_S;
    return S;
  }
  template <typename V>
  MotionSphericalTpl<Scalar, _Options> multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    return MotionSphericalTpl<Scalar, _Options>(Vector3(m_S * vj));
  }
  DenseBase se3Action_impl(const SE3& M) const {
    DenseBase res;
    // The angular rows must be filled first, since the loop reads them back to get the linear rows
    // p x (R a). With R = I, p = (1, 0, 0) and a = (0, 0, 1), the linear part is (0, -1, 0).
    res.template bottomRows<3>() = M.rotation() * m_S;
    for (int k = 0; k < N; ++k)
      res.col(k).template head<3>() = M.translation().cross(res.col(k).template tail<3>().eval());
    return res;
  }
  DenseBase se3ActionInverse_impl(const SE3& M) const {
    DenseBase res;
    res.template bottomRows<3>() = M.rotation().transpose() * m_S;
    // The inverse crosses with p before rotating back: -R^T (p x a), which is (0, 1, 0) for the
    // same numbers.
    res.template topRows<3>() = -M.rotation().transpose() * skew(M.translation()) * m_S;
    return res;
  }
  DenseBase motionAction_impl(const Motion& v) const {
    DenseBase res;
    res << skew(v.linear()) * m_S, skew(v.angular()) * m_S;
    return res;
  }
  TangentVector transposeForce_impl(const Force& f) const { return m_S.transpose() * f.angular(); }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    // Without eval, `auto` would return a lazy expression still referring to `F`, which may be a
    // temporary.
    return (m_S.transpose() * F.template bottomRows<3>()).eval();
  }
  // S has zero upper rows, so only the last three columns of the 6 x 6 inertia contribute.
  DenseBase inertiaTimes_impl(const Inertia& Y) const { return Y.matrix().template rightCols<3>() * m_S; }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    return Y.template rightCols<3>() * m_S;
  }
  bool operator==(const Derived& o) const { return m_S == o.m_S; }
  bool operator!=(const Derived& o) const { return !(*this == o); }

  AngularBlock m_S;
};

}  // namespace velkor
