#pragma once
// Analytic partial derivatives of forward dynamics ddq = ABA(q, v, tau[, fext]). From M(q) ddq + b(q, v) = tau,
// differentiating at fixed tau gives d ddq / dx = -M^-1 d RNEA(q, v, ddq) / dx for x = q, v, and d ddq / dtau =
// M^-1: the RNEA derivatives at the accelerations of forward dynamics, multiplied by the inverse inertia of the
// articulated-body recursion. Results in data.ddq_dq, data.ddq_dv, data.Minv (the whole symmetric matrix) and
// data.ddq_dtau (a copy of Minv); data.ddq holds the accelerations, data.dtau_dq and data.dtau_dv the RNEA
// derivatives there. Models with mimic joints are refused (std::invalid_argument), and so is a joint whose
// articulated inertia is not positive definite, with aba's message; the refusal comes after the backward pass,
// before data.ddq, the derivatives and the lower triangle of data.Minv are written.

#include <vector>

#include <Eigen/StdVector>

#include "velkor/algorithm/rnea-derivatives.hpp"

namespace velkor {
namespace impl {

/// The derivatives at (q, v, tau).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void computeABADerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data,
                           const Eigen::MatrixBase<ConfigVectorType>& q,
                           const Eigen::MatrixBase<TangentVectorType1>& v,
                           const Eigen::MatrixBase<TangentVectorType2>& tau);

/// The same with external forces (local frame of each joint, one per joint).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void computeABADerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>& fext);

}  // namespace impl

using impl::computeABADerivatives;

/// The derivatives at the state a previous aba (either convention) left in `data`: the joint data computed at
/// (q, v) and the accelerations data.ddq. With fext, the forces that aba was given.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeABADerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeABADerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>& fext);

}  // namespace velkor

#include "velkor/algorithm/aba-derivatives.hxx"

namespace velkor {
namespace impl {
#define VELKOR_ABA_DERIVATIVES_EXTERN(VECTOR)                                                                    \
  extern template void computeABADerivatives(const Model&, Data&, const Eigen::MatrixBase<VECTOR>&,               \
                                             const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<VECTOR>&); \
  extern template void computeABADerivatives(const Model&, Data&, const Eigen::MatrixBase<VECTOR>&,               \
                                             const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<VECTOR>&,  \
                                             const internal::DerivativeForceVector&);
VELKOR_ABA_DERIVATIVES_EXTERN(Eigen::VectorXd)
VELKOR_ABA_DERIVATIVES_EXTERN(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_ABA_DERIVATIVES_EXTERN
}  // namespace impl
extern template void computeABADerivatives(const Model&, Data&);
extern template void computeABADerivatives(const Model&, Data&, const internal::DerivativeForceVector&);
}  // namespace velkor
