#pragma once
// Mass and centre of mass: total and subtree masses (data.mass), the centre of mass of the whole model and of
// every subtree with its velocity and acceleration (data.com, data.vcom, data.acom: world frame, entry 0 the
// whole model), and the Jacobian of the centre of mass (data.Jcom, world frame).

#include <Eigen/Core>

#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/kinematics.hpp"

namespace velkor {

/// The sum of the body masses.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computeTotalMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model);

/// The sum of the body masses, also stored in data.mass[0].
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computeTotalMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                        DataTpl<Scalar, Options, JointCollectionTpl>& data);

/// data.mass[i]: the mass of the subtree rooted at joint i (entry 0: the whole model).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeSubtreeMasses(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data);

/// Centre of mass (and, from `level` VELOCITY on, its velocity, from ACCELERATION its acceleration) from the
/// placements, velocities and accelerations already in `data`; with `compute_subtree_coms`, those of every
/// subtree too. Returns data.com[0].
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const KinematicLevel level, const bool compute_subtree_coms = true);

/// The position level of the above.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const bool compute_subtree_coms = true);

/// data.Jcom (3 x nv, world frame) from the joint placements and joint data already in `data` (an earlier
/// forward kinematics); also writes the world columns of every joint into data.J, the subtree masses into
/// data.mass and data.com: entry 0 the centre of mass, entry i >= 1 the subtree's centre of mass when
/// `compute_subtree_coms`, else its first moment (mass times centre). A subtree without mass has its centre
/// at the origin, and a model without mass a zero Jacobian. Mimic joints add into the columns they follow.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix3x& jacobianCenterOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const bool compute_subtree_coms = true);

namespace impl {

/// Forward kinematics at q, then the centre of mass.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const bool compute_subtree_coms = true);

/// Forward kinematics at (q, v), then the centre of mass and its velocity.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v,
    const bool compute_subtree_coms = true);

/// Forward kinematics at (q, v, a), then the centre of mass, its velocity and its acceleration.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a, const bool compute_subtree_coms = true);

/// data.Jcom (3 x nv, world frame) at q, such that Jcom·v is the velocity of the centre of mass: forward
/// kinematics at q, then the algorithm from stored placements below (data.J, data.mass and data.com too).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix3x& jacobianCenterOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const bool compute_subtree_coms = true);

/// J (3 x nv, world frame): the Jacobian of the centre of mass of the subtree rooted at `rootSubtreeId`, at q.
/// Also leaves data.J, data.mass and data.com (subtree centres) as jacobianCenterOfMass at q does.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename Matrix3xLike>
void jacobianSubtreeCenterOfMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                 const Eigen::MatrixBase<ConfigVectorType>& q, const JointIndex& rootSubtreeId,
                                 const Eigen::MatrixBase<Matrix3xLike>& res);

/// The same from the placements and joint data already in `data`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix3xLike>
void jacobianSubtreeCenterOfMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex& rootSubtreeId,
                                 const Eigen::MatrixBase<Matrix3xLike>& res);

/// The same read from data.J, data.mass and data.com as an earlier jacobianCenterOfMass (with subtree
/// centres) left them; `data` is not modified.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix3xLike>
void getJacobianSubtreeCenterOfMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                    const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                    const JointIndex& rootSubtreeId, const Eigen::MatrixBase<Matrix3xLike>& res);

}  // namespace impl

using impl::centerOfMass;
using impl::getJacobianSubtreeCenterOfMass;
using impl::jacobianCenterOfMass;
using impl::jacobianSubtreeCenterOfMass;

}  // namespace velkor

#include "velkor/algorithm/center-of-mass.hxx"

namespace velkor {
extern template double computeTotalMass(const Model&);
extern template double computeTotalMass(const Model&, Data&);
extern template void computeSubtreeMasses(const Model&, Data&);
extern template const Data::Vector3& centerOfMass(const Model&, Data&, const KinematicLevel, const bool);
extern template const Data::Vector3& centerOfMass(const Model&, Data&, const bool);
extern template const Data::Vector3& impl::centerOfMass(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                        const bool);
extern template const Data::Vector3& impl::centerOfMass(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                        const Eigen::MatrixBase<Eigen::VectorXd>&, const bool);
extern template const Data::Vector3& impl::centerOfMass(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                        const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                        const Eigen::MatrixBase<Eigen::VectorXd>&, const bool);
extern template const Data::Vector3& impl::centerOfMass(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&, const bool);
extern template const Data::Vector3& impl::centerOfMass(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&, const bool);
extern template const Data::Vector3& impl::centerOfMass(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&, const bool);
extern template const Data::Matrix3x& impl::jacobianCenterOfMass(const Model&, Data&,
                                                                 const Eigen::MatrixBase<Eigen::VectorXd>&, const bool);
extern template const Data::Matrix3x& impl::jacobianCenterOfMass(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&, const bool);
extern template const Data::Matrix3x& jacobianCenterOfMass(const Model&, Data&, const bool);
extern template void impl::jacobianSubtreeCenterOfMass(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                       const JointIndex&, const Eigen::MatrixBase<Data::Matrix3x>&);
extern template void impl::jacobianSubtreeCenterOfMass(const Model&, Data&,
                                                       const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                                       const JointIndex&,
                                                       const Eigen::MatrixBase<Eigen::Ref<Data::Matrix3x>>&);
extern template void impl::jacobianSubtreeCenterOfMass(const Model&, Data&, const JointIndex&,
                                                       const Eigen::MatrixBase<Data::Matrix3x>&);
extern template void impl::jacobianSubtreeCenterOfMass(const Model&, Data&, const JointIndex&,
                                                       const Eigen::MatrixBase<Eigen::Ref<Data::Matrix3x>>&);
extern template void impl::getJacobianSubtreeCenterOfMass(const Model&, const Data&, const JointIndex&,
                                                          const Eigen::MatrixBase<Data::Matrix3x>&);
extern template void impl::getJacobianSubtreeCenterOfMass(const Model&, const Data&, const JointIndex&,
                                                          const Eigen::MatrixBase<Eigen::Ref<Data::Matrix3x>>&);
}  // namespace velkor
