#pragma once
// The inverse of the joint-space inertia matrix by an articulated-body recursion in the world frame, without
// forming M: a forward pass places the bodies, a backward pass projects the articulated inertias on the joints
// and fills each joint's rows over its subtree, a last forward pass completes the rows towards the leaves of
// the other branches. Only the upper triangle of data.Minv (diagonal included) is filled.

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// M(q)^-1 in the upper triangle of data.Minv (the strict lower triangle is left as it was). Leaves liMi, oMi,
/// the world motion subspaces in J, oYcrb, oYaba, Fcrb, SDinv and U, StU, Dinv, UDinv (world frame) in each
/// joint data. A q of the wrong size throws std::invalid_argument ("wrong argument size: expected <nq>, got
/// <n>\nhint: The joint configuration vector is not of right size\n"); models with mimic joints are refused.
/// A joint whose projected inertia has a pivot that is not positive and finite raises std::invalid_argument
/// after the backward pass, with aba's message ("The articulated inertia of joint <i> is not positive definite:
/// its pivot is <d>."); data.Minv then holds the rows of the joints that pass reached and is not meaningful.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::RowMatrixXs& computeMinverse(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q);

/// The same at the configuration a previous aba (either convention) or computeMinverse left in data: the joint
/// placements and motion subspaces stored in the joint data are used as they are, nothing else of the earlier
/// call is read.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::RowMatrixXs& computeMinverse(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data);

}  // namespace velkor

#include "velkor/algorithm/compute-minverse.hxx"

namespace velkor {
extern template const Data::RowMatrixXs& computeMinverse(const Model&, Data&,
                                                         const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Data::RowMatrixXs& computeMinverse(const Model&, Data&,
                                                         const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template const Data::RowMatrixXs& computeMinverse(const Model&, Data&);
}  // namespace velkor
