#pragma once
// Forward dynamics by the articulated-body algorithm, local convention: every body quantity is expressed in the
// frame of its own joint. The accelerations are left in data.ddq and returned by reference.

#include <vector>

#include <Eigen/StdVector>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// ddq = M(q)^-1 (tau - nle(q, v)). Leaves liMi, v, a_gf (acceleration with the gravity field), h, f (joint
/// forces), Yaba (articulated inertias), u, and U, Dinv, UDinv in each joint data.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaLocalConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau);

/// The same with external forces: fext[i] acts on the body of joint i, in joint i's frame (at least njoints
/// entries; entry 0 unused).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaLocalConventionWithExternalForces(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext);

/// Forward dynamics in the local convention.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& aba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau) {
  return abaLocalConvention(model, data, q, v, tau);
}
/// Forward dynamics with external forces, local convention.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& aba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext) {
  return abaLocalConventionWithExternalForces(model, data, q, v, tau, fext);
}

}  // namespace velkor

#include "velkor/algorithm/aba.hxx"

namespace velkor {
#define VELKOR_ABA_EXTERN(V)                                                                                     \
  extern template const Eigen::VectorXd& abaLocalConvention(const Model&, Data&, const Eigen::MatrixBase<V>&,    \
                                                            const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&); \
  extern template const Eigen::VectorXd& abaLocalConventionWithExternalForces(                                   \
      const Model&, Data&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&, \
      const std::vector<Force, Eigen::aligned_allocator<Force>>&);
VELKOR_ABA_EXTERN(Eigen::VectorXd)
VELKOR_ABA_EXTERN(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_ABA_EXTERN
}  // namespace velkor
