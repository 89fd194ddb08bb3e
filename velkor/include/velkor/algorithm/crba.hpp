#pragma once
// The joint-space inertia matrix M(q) by the composite rigid-body algorithm, in two conventions: LOCAL keeps
// composite inertias and force sets in each joint's own frame, WORLD keeps everything in the world frame (and
// leaves the joint Jacobian, the centroidal map, the total mass and the centre of mass on the way).

#include "velkor/fwd.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// Writes the blocks of data.M on and above the diagonal (armature included) and leaves the strictly lower
/// part as it was; also leaves liMi, Ycrb (composite inertia of each subtree) and the force sets Fcrb. A model
/// with mimic joints has data.M zeroed first, since its mimic couplings are added onto their blocks. Throws
/// std::invalid_argument before anything is written when q is not of size nq or data was not built for model.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& crbaLocalConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q);

/// The same upper triangle of M(q) computed in the world frame; also leaves liMi, oMi, the joint Jacobian J,
/// the world composite inertias oYcrb (entry 0: the whole model), the centroidal map Ag (momentum at the
/// centre of mass per unit joint velocity), mass[0] and com[0].
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& crbaWorldConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q);

/// The algorithm of the given convention; std::invalid_argument "Bad convention." for any other value, before
/// anything is written.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& crba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Convention convention = Convention::LOCAL);

/// F = Y S, column by column, for three and for two motion columns (the three-dof kinds and Universal).
template <typename Scalar, int Options, typename M6x3In, typename M6x3Out>
void inertiaTimesMotionSet3(const InertiaTpl<Scalar, Options>& Y, const Eigen::MatrixBase<M6x3In>& S,
                            const Eigen::MatrixBase<M6x3Out>& F);
template <typename Scalar, int Options, typename M6x2In, typename M6x2Out>
void inertiaTimesMotionSet2(const InertiaTpl<Scalar, Options>& Y, const Eigen::MatrixBase<M6x2In>& S,
                            const Eigen::MatrixBase<M6x2Out>& F);

namespace internal {
/// Throws std::invalid_argument unless q has nq entries and data's members used by CRBA are sized for model
/// (and the armature has nv entries). Writes nothing.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void checkCrbaArguments(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                        const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                        const Eigen::MatrixBase<ConfigVectorType>& q, const Convention convention);
}  // namespace internal

}  // namespace velkor

#include "velkor/algorithm/crba.hxx"

namespace velkor {
extern template const Eigen::MatrixXd& crbaLocalConvention(const Model&, Data&,
                                                           const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Eigen::MatrixXd& crbaLocalConvention(const Model&, Data&,
                                                           const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template const Eigen::MatrixXd& crbaWorldConvention(const Model&, Data&,
                                                           const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Eigen::MatrixXd& crbaWorldConvention(const Model&, Data&,
                                                           const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
extern template const Eigen::MatrixXd& crba(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                            const Convention);
extern template const Eigen::MatrixXd& crba(const Model&, Data&,
                                            const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                            const Convention);
extern template void internal::checkCrbaArguments(const Model&, const Data&,
                                                  const Eigen::MatrixBase<Eigen::VectorXd>&, const Convention);
extern template void internal::checkCrbaArguments(const Model&, const Data&,
                                                  const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                                  const Convention);
}  // namespace velkor
