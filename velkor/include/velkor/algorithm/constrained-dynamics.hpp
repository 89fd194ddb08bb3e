#pragma once
// Forward dynamics under rigid constraints: M ddq = tau - nle + J^T lambda with the constraint accelerations
// J ddq + gamma equal to the Baumgarte-corrected desired ones, solved on the contact Cholesky factorisation of
// the KKT matrix with proximal (augmented Lagrangian) iterations when a damping mu is set.

#include "velkor/algorithm/contact-cholesky.hpp"

namespace velkor {

/// Checks the constraint models against the model and sizes the multipliers of data (data.lambda_c).
template <typename Scalar, int Options, template <typename, int> class JC, class Allocator>
void initConstraintDynamics(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                            const std::vector<RigidConstraintModelTpl<Scalar, Options>, Allocator>& contact_models);

/// The joint accelerations (data.ddq) under the constraints. Writes data.M, data.nle, data.lambda_c (the
/// stacked constraint forces, each on frame 1 in the constraint's reference frame) and, in every constraint
/// data, the placements, velocities, accelerations, errors and the force. The settings receive the residuals
/// and the number of iterations.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, class ModelAllocator, class DataAllocator>
const typename DataTpl<Scalar, Options, JC>::VectorXs& constraintDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    ProximalSettingsTpl<Scalar>& settings);

/// The same with the default settings (no damping, one iteration).
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, class ModelAllocator, class DataAllocator>
const typename DataTpl<Scalar, Options, JC>::VectorXs& constraintDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas) {
  ProximalSettingsTpl<Scalar> settings;
  return constraintDynamics(model, data, q, v, tau, contact_models, contact_datas, settings);
}

extern template void initConstraintDynamics(const Model&, Data&, const RigidConstraintModelVector&);
extern template const Eigen::VectorXd& constraintDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                          const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                          const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                          const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                                          ProximalSettings&);

}  // namespace velkor

#include "velkor/algorithm/constrained-dynamics.hxx"
