#pragma once
// Inverse dynamics by the recursive Newton-Euler algorithm, local convention: every body quantity is expressed
// in the frame of its own joint. Results live in Data (`tau`, `nle`, `g`) and are returned by reference.
//
// Mimic joints are supported: a mimic joint moves as scaling * (the mimicked joint's coordinates) + offset,
// its body takes part in the forces like any other, and the torque its subspace receives is added (times the
// scaling) to the mimicked joint's entries.

#include <vector>

#include <Eigen/StdVector>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {
namespace impl {

/// tau = M(q) a + C(q, v) v + g(q): the joint torques that realise the accelerations a at (q, v). Stored in
/// data.tau; also leaves liMi, v, a_gf (acceleration with the gravity field), h and f (joint forces) per body.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& rnea(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a);

/// The same with external forces: fext[i] acts on the body of joint i and is expressed in joint i's frame
/// (exactly njoints entries, entry 0 unused; another count is refused with std::invalid_argument).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& rnea(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a, const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext);

/// C(q, v) v + g(q), stored in data.nle.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& nonLinearEffects(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v);

/// g(q), the torques that hold the model still against gravity, stored in data.g.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& computeGeneralizedGravity(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q);

/// g(q) - sum_i J_i^T fext[i]: the torques that hold the model still against gravity and the external forces
/// (fext as for rnea, exactly njoints entries). Stored in data.tau.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& computeStaticTorque(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext);

}  // namespace impl

using impl::computeGeneralizedGravity;
using impl::computeStaticTorque;
using impl::nonLinearEffects;
using impl::rnea;

}  // namespace velkor

#include "velkor/algorithm/rnea.hxx"

namespace velkor {
typedef Eigen::Ref<const Eigen::VectorXd> VectorXdConstRef;
namespace impl {
extern template const Eigen::VectorXd& rnea(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                            const Eigen::MatrixBase<Eigen::VectorXd>&,
                                            const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Eigen::VectorXd& rnea(const Model&, Data&, const Eigen::MatrixBase<VectorXdConstRef>&,
                                            const Eigen::MatrixBase<VectorXdConstRef>&,
                                            const Eigen::MatrixBase<VectorXdConstRef>&);
extern template const Eigen::VectorXd& rnea(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                            const Eigen::MatrixBase<Eigen::VectorXd>&,
                                            const Eigen::MatrixBase<Eigen::VectorXd>&,
                                            const std::vector<Force, Eigen::aligned_allocator<Force>>&);
extern template const Eigen::VectorXd& rnea(const Model&, Data&, const Eigen::MatrixBase<VectorXdConstRef>&,
                                            const Eigen::MatrixBase<VectorXdConstRef>&,
                                            const Eigen::MatrixBase<VectorXdConstRef>&,
                                            const std::vector<Force, Eigen::aligned_allocator<Force>>&);
extern template const Eigen::VectorXd& nonLinearEffects(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                        const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Eigen::VectorXd& nonLinearEffects(const Model&, Data&, const Eigen::MatrixBase<VectorXdConstRef>&,
                                                        const Eigen::MatrixBase<VectorXdConstRef>&);
extern template const Eigen::VectorXd& computeGeneralizedGravity(const Model&, Data&,
                                                                 const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Eigen::VectorXd& computeGeneralizedGravity(const Model&, Data&,
                                                                 const Eigen::MatrixBase<VectorXdConstRef>&);
extern template const Eigen::VectorXd& computeStaticTorque(const Model&, Data&,
                                                           const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                           const std::vector<Force, Eigen::aligned_allocator<Force>>&);
extern template const Eigen::VectorXd& computeStaticTorque(const Model&, Data&,
                                                           const Eigen::MatrixBase<VectorXdConstRef>&,
                                                           const std::vector<Force, Eigen::aligned_allocator<Force>>&);
}  // namespace impl
}  // namespace velkor
