#pragma once
// Derivatives of the impulse dynamics (the velocity change and the impulses at an impact on rigid
// constraints) with respect to the configuration and to the velocity before the impact.

#include "velkor/algorithm/impulse-dynamics.hpp"

namespace velkor {

/// Around the last impulseDynamics call on data (its q, v_before, velocity change and impulses; the
/// constraint lists must be the same): dvimpulse_partial_dq and dvimpulse_partial_dv (nv x nv) are the
/// partial derivatives of the velocity change dq_after - v_before (not of dq_after: no identity in the
/// second), impulse_partial_dq and impulse_partial_dv (nc x nv) those of the impulses. The derivatives with
/// respect to q are taken along the tangent directions of integrate. Overwrites data.dtau_dq, dvc_dq, dac_da
/// (the constraint Jacobian), osim, Minv, dlambda_dtau and the kinematics of data. Frame and point
/// constraints of one or two moving bodies, in local or world-aligned axes; a proportional gain Kp enters
/// through the placement error that the impact corrects (desired velocities are constants).
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator, class DataAllocator,
          typename MatrixType1, typename MatrixType2, typename MatrixType3, typename MatrixType4>
void computeImpulseDynamicsDerivatives(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas, const Scalar r_coeff,
    const ProximalSettingsTpl<Scalar>& settings, const Eigen::MatrixBase<MatrixType1>& dvimpulse_partial_dq,
    const Eigen::MatrixBase<MatrixType2>& dvimpulse_partial_dv, const Eigen::MatrixBase<MatrixType3>& impulse_partial_dq,
    const Eigen::MatrixBase<MatrixType4>& impulse_partial_dv);

extern template void computeImpulseDynamicsDerivatives(const Model&, Data&, const RigidConstraintModelVector&,
                                                       RigidConstraintDataVector&, const double,
                                                       const ProximalSettings&,
                                                       const Eigen::MatrixBase<Data::RowMatrixXs>&,
                                                       const Eigen::MatrixBase<Data::RowMatrixXs>&,
                                                       const Eigen::MatrixBase<Data::MatrixXs>&,
                                                       const Eigen::MatrixBase<Data::MatrixXs>&);

}  // namespace velkor

#include "velkor/algorithm/impulse-dynamics-derivatives.hxx"
