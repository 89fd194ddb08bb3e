#pragma once
// Definitions of the ABA derivatives declared in aba-derivatives.hpp.

#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/compute-minverse.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// From the joint data at (q, v), v and the accelerations data.ddq: the inverse inertia, the RNEA derivatives
/// at ddq, and their products with -Minv.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void abaDerivativesFromState(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const typename DerivativeOutputs<Scalar, Options>::ConstVector& v,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext) {
  typedef typename DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  computeMinverse(model, data);
  auto& Minv = data.Minv;
  for (Eigen::Index r = 1; r < Minv.rows(); ++r)
    for (Eigen::Index c = 0; c < r; ++c) Minv(r, c) = Minv(c, r);
  const ConstVector a(data.ddq);
  kinematicDerivativePass(model, data, v, &a);
  rneaDerivativeForces(model, data, fext, true, true);
  data.ddq_dq.noalias() = -Minv * data.dtau_dq;
  data.ddq_dv.noalias() = -Minv * data.dtau_dv;
  data.ddq_dtau = Minv;
}

/// The velocities that the last calc of each joint read, gathered into data.workVector.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void gatherJointVelocities(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  GatherJointVelocity<DataTpl<Scalar, Options, JointCollectionTpl>> gather{data.workVector};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass(model.joints[i], data.joints[i], gather);
}

}  // namespace internal

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void computeABADerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data,
                           const Eigen::MatrixBase<ConfigVectorType>& q,
                           const Eigen::MatrixBase<TangentVectorType1>& v,
                           const Eigen::MatrixBase<TangentVectorType2>& tau) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  internal::checkDerivativeWorkspace(model, data);
  const ConstVector qr(q.derived()), vr(v.derived()), taur(tau.derived());
  abaLocalConvention(model, data, qr, vr, taur);
  internal::abaDerivativesFromState(model, data, vr, static_cast<const ForceVector*>(nullptr));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void computeABADerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>& fext) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  internal::checkExternalForces(model, fext);
  internal::checkDerivativeWorkspace(model, data);
  const ConstVector qr(q.derived()), vr(v.derived()), taur(tau.derived());
  abaLocalConventionWithExternalForces(model, data, qr, vr, taur, fext);
  internal::abaDerivativesFromState(model, data, vr, &fext);
}

}  // namespace impl

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeABADerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  internal::checkDerivativeWorkspace(model, data);
  internal::gatherJointVelocities(model, data);
  internal::abaDerivativesFromState(model, data, ConstVector(data.workVector),
                                    static_cast<const ForceVector*>(nullptr));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeABADerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>& fext) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  internal::checkExternalForces(model, fext);
  internal::checkDerivativeWorkspace(model, data);
  internal::gatherJointVelocities(model, data);
  internal::abaDerivativesFromState(model, data, ConstVector(data.workVector), &fext);
}

}  // namespace velkor
