#pragma once
// Derivatives of the constrained forward dynamics (the joint accelerations and the constraint forces) with
// respect to q, v and tau, around the state of the last constraintDynamics call on data.

#include "velkor/algorithm/constrained-dynamics.hpp"

namespace velkor {

/// Fills data.ddq_dq, ddq_dv, ddq_dtau (nv x nv) and data.dlambda_dq, dlambda_dv, dlambda_dtau (nc x nv)
/// around the q, v and tau of the last constraintDynamics call on data, analytically for every constraint set
/// the dynamics accepts (frame and point constraints, one or two moving bodies, local or world-aligned axes,
/// Baumgarte gains): implicit differentiation of the KKT system with the derivatives of inverse dynamics and
/// of the constraint rows, solved with the proximal iterations of the dynamics.
/// data, the constraint datas and the settings are left as the last call left them. Throws
/// std::runtime_error when constraintDynamics did not run on data first, std::invalid_argument for
/// constraints that do not fit the model or the last call.
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator, class DataAllocator>
void computeConstraintDynamicsDerivatives(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    const ProximalSettingsTpl<Scalar>& settings);

extern template void computeConstraintDynamicsDerivatives(const Model&, Data&, const RigidConstraintModelVector&,
                                                          RigidConstraintDataVector&, const ProximalSettings&);

}  // namespace velkor

#include "velkor/algorithm/constrained-dynamics-derivatives.hxx"
