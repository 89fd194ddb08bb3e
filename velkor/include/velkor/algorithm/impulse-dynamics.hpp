#pragma once
// Velocity jump of a tree at an impact on rigid constraints: M (dq_after - v) = J^T impulse with the
// constraint velocity after the impact J dq_after = -r J v (r the restitution coefficient), solved on the
// contact Cholesky factorisation with the same proximal iterations as the constrained forward dynamics.

#include "velkor/algorithm/constrained-dynamics.hpp"

namespace velkor {

/// The velocity after the impact (data.dq_after). The stacked impulses go to data.impulse_c (and
/// data.lambda_c) and each constraint data's contact_force; the settings receive residuals and iterations.
/// Writes data.M, data.oMi, data.J, data.v and the contact factorisation. Dependent undamped constraint rows
/// raise std::invalid_argument (add a damping mu to the settings).
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename TangentVectorType, class ModelAllocator, class DataAllocator>
const typename DataTpl<Scalar, Options, JC>::VectorXs& impulseDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v_before,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas, const Scalar r_coeff,
    const ProximalSettingsTpl<Scalar>& settings);

extern template const Eigen::VectorXd& impulseDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                       const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                       const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                                       const double, const ProximalSettings&);

}  // namespace velkor

#include "velkor/algorithm/impulse-dynamics.hxx"
