#pragma once
// Analytic partial derivatives of inverse dynamics tau = RNEA(q, v, a[, fext]), in the world frame. After the
// kinematic derivative pass (kinematics-derivatives.hpp) every body b contributes the force
//   f_b = I_b (a_b - g) + v_b x* (I_b v_b) - fext_b,
// whose partials along a column k on its support are
//   df_b/dq_k = J_k x* f_b + I_b (dAdq_k - g x J_k) + 2 B_b dVdq_k,
//   df_b/dv_k = I_b dAdv_k + 2 B_b J_k,  df_b/da_k = I_b J_k,
// with 2 B_b = v_b x* I_b - I_b v_b x + (I_b v_b) x-bar the Christoffel-consistent inertia variation of the
// Coriolis matrix, (h x-bar) m = m x* h. Summed over each subtree (oYcrb, B, of) they give the force sets dFdq, dFdv, dFda of each column, and
// tau_k = J_k . F_j, so that a row k of joint j reads J_k . dF_m for a column m below j, and (through the
// subtree sums of j) the forms above for a column m of j or above it.
//
// Models with mimic joints are refused (std::invalid_argument); so is an fext without one force per joint.

#include <vector>

#include <Eigen/StdVector>

#include "velkor/algorithm/kinematics-derivatives.hpp"

namespace velkor {
namespace internal {

/// The body terms and the backward pass after kinematicDerivativePass (with the accelerations and
/// `forceColumns`): oinertias, oh (momentum of each body), and per subtree oYcrb, of (force, external forces
/// subtracted), B; the force sets dFdq, dFdv, dFda; data.tau. With `assemble`, also data.dtau_dq, and with
/// `withVelocity` data.dtau_dv and data.M (both triangles, armature included); data.SDinv, UDinv and IS serve
/// as scratch then. `withVelocity` false takes v = a = 0 (the gravity terms only).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void rneaDerivativeForces(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext,
                          bool withVelocity, bool assemble);

/// The kinematic pass and the forces at (q, v, a): the common body of the derivative algorithms.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void rneaDerivativeState(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                         DataTpl<Scalar, Options, JointCollectionTpl>& data,
                         const typename DerivativeOutputs<Scalar, Options>::ConstVector& q,
                         const typename DerivativeOutputs<Scalar, Options>::ConstVector& v,
                         const typename DerivativeOutputs<Scalar, Options>::ConstVector& a,
                         const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext,
                         bool assemble);

/// Throws std::invalid_argument unless fext has one force per joint.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ForceVector>
void checkExternalForces(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const ForceVector& fext) {
  VELKOR_CHECK_ARGUMENT_SIZE(fext.size(), std::size_t(model.njoints),
                             "The size of the external forces is not of right size");
}

/// Copies `src` into `dst` unless they are the same storage, after checking dst's shape.
template <typename Src, typename Dst>
inline void deliver(const Src& src, const Eigen::MatrixBase<Dst>& dst_) {
  Dst& dst = const_cast<Dst&>(dst_.derived());
  if (static_cast<const void*>(dst.data()) != static_cast<const void*>(src.data())) dst = src;
}
template <typename Dst>
inline void checkSquareOutput(const Eigen::MatrixBase<Dst>& dst, const int nv) {
  VELKOR_CHECK_ARGUMENT_SIZE(dst.rows(), nv, "The output matrix does not have model.nv rows");
  VELKOR_CHECK_ARGUMENT_SIZE(dst.cols(), nv, "The output matrix does not have model.nv columns");
}

}  // namespace internal

namespace impl {

/// d g / dq (nv x nv) of the generalized gravity g(q), into gravity_partial_dq. Uses data.dtau_dq as workspace
/// (it then holds the same matrix).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename ReturnMatrixType>
void computeGeneralizedGravityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                          const Eigen::MatrixBase<ConfigVectorType>& q,
                                          const Eigen::MatrixBase<ReturnMatrixType>& gravity_partial_dq);

/// d / dq of the static torque g(q) - sum_i J_i^T fext[i] (fext in the local frame of each joint, one per
/// joint), into static_torque_partial_dq. Uses data.dtau_dq as workspace.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename ReturnMatrixType>
void computeStaticTorqueDerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>& fext,
    const Eigen::MatrixBase<ReturnMatrixType>& static_torque_partial_dq);

/// d tau / dq, d tau / dv and d tau / da = M (the whole matrix, armature on its diagonal) of RNEA at (q, v, a).
/// The outputs may be data.dtau_dq, data.dtau_dv and data.M themselves (the results are formed there).
/// Leaves the terms of the kinematic derivative pass, the subtree terms of the forces (enough for
/// getCoriolisMatrix and getCentroidalDynamicsDerivatives), and tau in data.tau.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename MatrixType1, typename MatrixType2,
          typename MatrixType3>
void computeRNEADerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            DataTpl<Scalar, Options, JointCollectionTpl>& data,
                            const Eigen::MatrixBase<ConfigVectorType>& q,
                            const Eigen::MatrixBase<TangentVectorType1>& v,
                            const Eigen::MatrixBase<TangentVectorType2>& a,
                            const Eigen::MatrixBase<MatrixType1>& rnea_partial_dq,
                            const Eigen::MatrixBase<MatrixType2>& rnea_partial_dv,
                            const Eigen::MatrixBase<MatrixType3>& rnea_partial_da);

/// The same with external forces (local frame of each joint, one per joint).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename MatrixType1, typename MatrixType2,
          typename MatrixType3>
void computeRNEADerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>& fext,
    const Eigen::MatrixBase<MatrixType1>& rnea_partial_dq, const Eigen::MatrixBase<MatrixType2>& rnea_partial_dv,
    const Eigen::MatrixBase<MatrixType3>& rnea_partial_da);

}  // namespace impl

using impl::computeGeneralizedGravityDerivatives;
using impl::computeRNEADerivatives;
using impl::computeStaticTorqueDerivatives;

}  // namespace velkor

#include "velkor/algorithm/rnea-derivatives.hxx"

namespace velkor {
namespace internal {
typedef std::vector<Force, Eigen::aligned_allocator<Force>> DerivativeForceVector;
extern template void rneaDerivativeForces(const Model&, Data&, const DerivativeForceVector*, bool, bool);
extern template void rneaDerivativeState(const Model&, Data&, const DerivativeOutputs<double, 0>::ConstVector&,
                                         const DerivativeOutputs<double, 0>::ConstVector&,
                                         const DerivativeOutputs<double, 0>::ConstVector&,
                                         const DerivativeForceVector*, bool);
}  // namespace internal
namespace impl {
#define VELKOR_RNEA_DERIVATIVES_EXTERN(VECTOR)                                                                    \
  extern template void computeGeneralizedGravityDerivatives(const Model&, Data&, const Eigen::MatrixBase<VECTOR>&, \
                                                            const Eigen::MatrixBase<Eigen::MatrixXd>&);           \
  extern template void computeStaticTorqueDerivatives(const Model&, Data&, const Eigen::MatrixBase<VECTOR>&,       \
                                                      const internal::DerivativeForceVector&,                      \
                                                      const Eigen::MatrixBase<Eigen::MatrixXd>&);                 \
  extern template void computeRNEADerivatives(                                                                     \
      const Model&, Data&, const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<VECTOR>&,                     \
      const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<Data::RowMatrixXs>&,                               \
      const Eigen::MatrixBase<Data::RowMatrixXs>&, const Eigen::MatrixBase<Eigen::MatrixXd>&);                     \
  extern template void computeRNEADerivatives(                                                                     \
      const Model&, Data&, const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<VECTOR>&,                     \
      const Eigen::MatrixBase<VECTOR>&, const internal::DerivativeForceVector&,                                    \
      const Eigen::MatrixBase<Data::RowMatrixXs>&, const Eigen::MatrixBase<Data::RowMatrixXs>&,                    \
      const Eigen::MatrixBase<Eigen::MatrixXd>&);
VELKOR_RNEA_DERIVATIVES_EXTERN(Eigen::VectorXd)
VELKOR_RNEA_DERIVATIVES_EXTERN(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_RNEA_DERIVATIVES_EXTERN
}  // namespace impl
}  // namespace velkor
