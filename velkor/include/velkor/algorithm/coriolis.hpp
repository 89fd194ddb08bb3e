#pragma once
// The Coriolis matrix C(q, v) of the Lagrangian dynamics M(q) a + C(q, v) v + g(q) = tau, in the form built
// from the Christoffel symbols: C v holds the Coriolis and centrifugal torques and dM/dt - 2 C is
// skew-symmetric. It is assembled body by body as C = sum_k J_k^T (I_k dJ_k/dt + B_k J_k), every quantity in the
// world frame, with B_k = (v_k x* I_k - I_k v_k x + (I_k v_k) x-bar) / 2, where (h x-bar) m = m x* h.

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {
namespace impl {

/// C(q, v), stored in data.C (nv x nv, every entry written). Mimic joints are supported (their columns are
/// folded into the mimicked joint's, times the scaling). Leaves, in the world frame: oMi, ov, the extended
/// Jacobian J and its time variation dJ (nvExtended columns), the inertia of each body oinertias, and the
/// composite quantities of each subtree: oYcrb (inertia) and B (the combined inertia variation above).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& computeCoriolisMatrix(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v);

}  // namespace impl

using impl::computeCoriolisMatrix;

/// C(q, v) rebuilt into data.C from the state that computeCoriolisMatrix leaves in `data` (J, dJ, and the
/// subtree composites oYcrb and B); no kinematics is recomputed. Throws std::invalid_argument when `data` does
/// not have the model's sizes, or when it holds no such state at all (the subtree inertias are still zero for a
/// model with mass, as in a fresh Data).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& getCoriolisMatrix(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data);

}  // namespace velkor

#include "velkor/algorithm/coriolis.hxx"

namespace velkor {
namespace impl {
extern template const Eigen::MatrixXd& computeCoriolisMatrix(const Model&, Data&,
                                                             const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                             const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template const Eigen::MatrixXd& computeCoriolisMatrix(
    const Model&, Data&, const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
    const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
}  // namespace impl
extern template const Eigen::MatrixXd& getCoriolisMatrix(const Model&, Data&);
}  // namespace velkor
