#pragma once
// The joint-space inertia matrix M(q) by the composite rigid-body algorithm, local convention: composite
// inertias and force sets are expressed in each joint's own frame.

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// Writes the blocks of data.M on and above the diagonal (armature included) and leaves the strictly lower
/// part as it was; also leaves liMi, Ycrb (composite inertia of each subtree) and the force sets Fcrb.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& crbaLocalConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q);

/// The local-convention algorithm above: the upper triangle of M(q) in data.M.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& crba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  return crbaLocalConvention(model, data, q);
}

}  // namespace velkor

#include "velkor/algorithm/crba.hxx"

namespace velkor {
extern template const Eigen::MatrixXd& crbaLocalConvention(const Model&, Data&,
                                                           const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Eigen::MatrixXd& crbaLocalConvention(const Model&, Data&,
                                                           const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
}  // namespace velkor
