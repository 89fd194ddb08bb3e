#pragma once
// Forward and impulse dynamics under constraints given directly by a dense constraint Jacobian J (nc x nv),
// and the inverse of their KKT matrix K = [[M, J^T], [J, -damping I]]. Both solve on the sparse factorisation
// M = U D U^T of the joint-space inertia: J M^-1 J^T is formed as the Gram product of D^-1/2 U^-1 J^T and
// factorised by a dense LL^T (data.JMinvJt_cholesky).

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// Accelerations under M ddq = tau - nle + J^T lambda, J ddq + gamma = -damping lambda, from the M (upper
/// triangle) and nle already in data. Writes data.U, D, Dinv, torque_residual, sDUiJt, JMinvJt (damping on
/// its diagonal), JMinvJt_cholesky, lambda_c and ddq; returns data.ddq. Every size is checked before data is
/// written; a J M^-1 J^T + damping I that is not positive definite (dependent rows without damping) raises
/// std::invalid_argument instead of returning meaningless numbers.
template <typename Scalar, int Options, template <typename, int> class JC, typename TangentVectorType,
          typename ConstraintMatrixType, typename DriftVectorType>
const typename DataTpl<Scalar, Options, JC>::VectorXs& forwardDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<TangentVectorType>& tau, const Eigen::MatrixBase<ConstraintMatrixType>& J,
    const Eigen::MatrixBase<DriftVectorType>& gamma, const Scalar damping = Scalar(0));

/// The same after computeAllTerms(model, data, q, v).
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ConstraintMatrixType,
          typename DriftVectorType>
const typename DataTpl<Scalar, Options, JC>::VectorXs& forwardDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau, const Eigen::MatrixBase<ConstraintMatrixType>& J,
    const Eigen::MatrixBase<DriftVectorType>& gamma, const Scalar damping = Scalar(0));

/// Velocity after an impact: M (dq_after - v_before) = J^T impulse_c, J dq_after = -r J v_before - damping
/// impulse_c, from the M already in data. Writes data.U, D, Dinv, sDUiJt, JMinvJt, JMinvJt_cholesky,
/// impulse_c and dq_after; returns data.dq_after. Same checks and refusal as forwardDynamics.
template <typename Scalar, int Options, template <typename, int> class JC, typename TangentVectorType,
          typename ConstraintMatrixType>
const typename DataTpl<Scalar, Options, JC>::VectorXs& impulseDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<TangentVectorType>& v_before, const Eigen::MatrixBase<ConstraintMatrixType>& J,
    const Scalar r_coeff = Scalar(0), const Scalar damping = Scalar(0));

/// The same after crba (world convention) at q.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename TangentVectorType, typename ConstraintMatrixType>
const typename DataTpl<Scalar, Options, JC>::VectorXs& impulseDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v_before,
    const Eigen::MatrixBase<ConstraintMatrixType>& J, const Scalar r_coeff = Scalar(0),
    const Scalar damping = Scalar(0));

/// K^-1 into KKTMatrix_inv ((nv + nc) square) from the factorisations left by the last forwardDynamics or
/// impulseDynamics on data, which must have used the same J. Writes nothing to data.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConstraintMatrixType,
          typename KKTMatrixType>
void getKKTContactDynamicMatrixInverse(const ModelTpl<Scalar, Options, JC>& model,
                                       const DataTpl<Scalar, Options, JC>& data,
                                       const Eigen::MatrixBase<ConstraintMatrixType>& J,
                                       const Eigen::MatrixBase<KKTMatrixType>& KKTMatrix_inv);

/// K^-1 at q for J and damping: crba, the factorisations, then getKKTContactDynamicMatrixInverse.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename ConstraintMatrixType, typename KKTMatrixType>
void computeKKTContactDynamicMatrixInverse(const ModelTpl<Scalar, Options, JC>& model,
                                           DataTpl<Scalar, Options, JC>& data,
                                           const Eigen::MatrixBase<ConfigVectorType>& q,
                                           const Eigen::MatrixBase<ConstraintMatrixType>& J,
                                           const Eigen::MatrixBase<KKTMatrixType>& KKTMatrix_inv,
                                           const Scalar& damping = Scalar(0));

}  // namespace velkor

#include "velkor/algorithm/contact-dynamics.hxx"

namespace velkor {
extern template const Eigen::VectorXd& forwardDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                       const Eigen::MatrixBase<Eigen::MatrixXd>&,
                                                       const Eigen::MatrixBase<Eigen::VectorXd>&, const double);
extern template const Eigen::VectorXd& forwardDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                       const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                       const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                       const Eigen::MatrixBase<Eigen::MatrixXd>&,
                                                       const Eigen::MatrixBase<Eigen::VectorXd>&, const double);
extern template const Eigen::VectorXd& impulseDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                       const Eigen::MatrixBase<Eigen::MatrixXd>&, const double,
                                                       const double);
extern template const Eigen::VectorXd& impulseDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                       const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                       const Eigen::MatrixBase<Eigen::MatrixXd>&, const double,
                                                       const double);
extern template void getKKTContactDynamicMatrixInverse(const Model&, const Data&,
                                                       const Eigen::MatrixBase<Eigen::MatrixXd>&,
                                                       const Eigen::MatrixBase<Eigen::MatrixXd>&);
extern template void computeKKTContactDynamicMatrixInverse(const Model&, Data&,
                                                           const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                           const Eigen::MatrixBase<Eigen::MatrixXd>&,
                                                           const Eigen::MatrixBase<Eigen::MatrixXd>&, const double&);
}  // namespace velkor
