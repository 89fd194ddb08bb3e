#pragma once
// Forward dynamics by the articulated-body algorithm, in the local convention (every body quantity in the frame
// of its own joint) or the world convention (every quantity in the world frame). The accelerations are left in
// data.ddq and returned by reference.

#include <vector>

#include <Eigen/StdVector>

#include "velkor/fwd.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// ddq = M(q)^-1 (tau - nle(q, v)), local convention. Leaves liMi, v, a_gf (acceleration with the gravity
/// field), a (without it), h, f (the force each joint transmits to its body and subtree), Yaba (articulated
/// inertias), u, and U, StU, Dinv, UDinv in each joint data; the world placements oMi are not touched. Size errors (std::invalid_argument) read
/// "wrong argument size: expected <n>, got <m>\nhint: ..."; models with mimic joints are refused. Nothing is
/// written before the checks pass.
///
/// A joint whose projected inertia S^T Y S + armature has a pivot that is not positive and finite (bodies without
/// mass or armature, or a NaN configuration) raises std::invalid_argument once the backward pass is over: "The
/// articulated inertia of joint <i> is not positive definite: its pivot is <d>." (for several coordinates "the
/// pivot of its coordinate <k> is <d>."), joint i the first the backward pass met, from the leaves. data.ddq is
/// then not written; the members of the first two passes hold that refused state. The other entry points below
/// refuse such a joint in the same way. A model with mimic joints, solved through M, raises "The joint-space
/// inertia matrix is not positive definite: the pivot of row <r> is <d>." instead.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaLocalConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau);

/// The same with external forces: fext[i] acts on the body of joint i, in joint i's frame (at least njoints
/// entries; entry 0 unused; a shorter vector is refused).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaLocalConventionWithExternalForces(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext);

/// ddq = M(q)^-1 (tau - nle(q, v)), world convention. Leaves liMi, oMi, the world motion subspaces in J, ov,
/// oa_gf, oa, oinertias, oYcrb (body inertias), oh, of (the force each joint transmits to its body and subtree,
/// oMi[i] f[i] of the local convention), oYaba, u, and U, StU, Dinv, UDinv (world frame) in each joint data.
/// Size errors (std::invalid_argument) carry the bare hint ("The joint torque vector is not of right size"); a
/// joint inertia that is not positive definite is refused as in the local convention.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaWorldConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau);

/// The same with external forces, each given in its joint's frame and moved to the world frame by oMi.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaWorldConventionWithExternalForces(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext);

/// Forward dynamics in the chosen convention (local by default).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& aba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau, const Convention convention = Convention::LOCAL) {
  if (convention == Convention::LOCAL) return abaLocalConvention(model, data, q, v, tau);
  if (convention == Convention::WORLD) return abaWorldConvention(model, data, q, v, tau);
  throw std::invalid_argument("Bad convention.");
}
/// Forward dynamics with external forces in the chosen convention (local by default).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& aba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext,
    const Convention convention = Convention::LOCAL) {
  if (convention == Convention::LOCAL) return abaLocalConventionWithExternalForces(model, data, q, v, tau, fext);
  if (convention == Convention::WORLD) return abaWorldConventionWithExternalForces(model, data, q, v, tau, fext);
  throw std::invalid_argument("Bad convention.");
}

}  // namespace velkor

#include "velkor/algorithm/aba.hxx"

namespace velkor {
#define VELKOR_ABA_EXTERN(NAME, V)                                                                     \
  extern template const Eigen::VectorXd& NAME(const Model&, Data&, const Eigen::MatrixBase<V>&,        \
                                              const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&); \
  extern template const Eigen::VectorXd& NAME##WithExternalForces(                                     \
      const Model&, Data&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&,                   \
      const Eigen::MatrixBase<V>&, const std::vector<Force, Eigen::aligned_allocator<Force>>&);
VELKOR_ABA_EXTERN(abaLocalConvention, Eigen::VectorXd)
VELKOR_ABA_EXTERN(abaLocalConvention, Eigen::Ref<const Eigen::VectorXd>)
VELKOR_ABA_EXTERN(abaWorldConvention, Eigen::VectorXd)
VELKOR_ABA_EXTERN(abaWorldConvention, Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_ABA_EXTERN
}  // namespace velkor
