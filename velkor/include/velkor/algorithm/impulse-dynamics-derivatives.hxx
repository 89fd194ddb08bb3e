#pragma once

#include <Eigen/Cholesky>
#include <cmath>
#include <stdexcept>
#include <string>

#include "velkor/algorithm/compute-minverse.hpp"
#include "velkor/algorithm/contact-cholesky.hpp"
#include "velkor/algorithm/constraint-jacobian.hpp"
#include "velkor/algorithm/delassus.hpp"
#include "velkor/algorithm/constraint-kinematics-derivatives.hpp"
#include "velkor/algorithm/rnea-derivatives.hpp"

namespace velkor {

namespace internal {

[[noreturn]] inline void throwImpulseCheck(const std::string& expression) {
  throw std::invalid_argument("The following check on the input argument has failed: " + expression);
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator, class DataAllocator,
          typename MatrixType1, typename MatrixType2, typename MatrixType3, typename MatrixType4>
void computeImpulseDynamicsDerivatives(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas, const Scalar r_coeff,
    const ProximalSettingsTpl<Scalar>& settings, const Eigen::MatrixBase<MatrixType1>& dvimpulse_partial_dq_,
    const Eigen::MatrixBase<MatrixType2>& dvimpulse_partial_dv_, const Eigen::MatrixBase<MatrixType3>& impulse_partial_dq_,
    const Eigen::MatrixBase<MatrixType4>& impulse_partial_dv_) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixX;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options> VectorX;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef ForceTpl<Scalar, Options> Force;
  MatrixType1& dvimpulse_partial_dq = const_cast<MatrixType1&>(dvimpulse_partial_dq_.derived());
  MatrixType2& dvimpulse_partial_dv = const_cast<MatrixType2&>(dvimpulse_partial_dv_.derived());
  MatrixType3& impulse_partial_dq = const_cast<MatrixType3&>(impulse_partial_dq_.derived());
  MatrixType4& impulse_partial_dv = const_cast<MatrixType4&>(impulse_partial_dv_.derived());

  const Eigen::Index nv = model.nv, nc = data.contact_chol.constraintDim();
  if (contact_datas.size() != contact_models.size())
    throw std::invalid_argument("contact_data and contact_models do not have the same size");
  if (dvimpulse_partial_dq.cols() != nv) internal::throwImpulseCheck("dvimpulse_partial_dq.cols() == model.nv");
  if (dvimpulse_partial_dq.rows() != nv) internal::throwImpulseCheck("dvimpulse_partial_dq.rows() == model.nv");
  if (dvimpulse_partial_dv.cols() != nv) internal::throwImpulseCheck("dvimpulse_partial_dv.cols() == model.nv");
  if (dvimpulse_partial_dv.rows() != nv) internal::throwImpulseCheck("dvimpulse_partial_dv.rows() == model.nv");
  if (impulse_partial_dq.cols() != nv) internal::throwImpulseCheck("impulse_partial_dq.cols() == model.nv");
  if (impulse_partial_dq.rows() != nc) internal::throwImpulseCheck("impulse_partial_dq.rows() == nc");
  if (impulse_partial_dv.cols() != nv) internal::throwImpulseCheck("impulse_partial_dv.cols() == model.nv");
  if (impulse_partial_dv.rows() != nc) internal::throwImpulseCheck("impulse_partial_dv.rows() == nc");
  const Vector3 g_angular = model.gravity.angular();
  if (!(g_angular.array() == Scalar(0)).all())
    throw std::invalid_argument("The gravity must be a pure force vector, no angular part");
  if (!(r_coeff >= Scalar(0) && r_coeff <= Scalar(1)))
    internal::throwImpulseCheck(
        "check_expression_if_real<Scalar>((r_coeff >= Scalar(0)) && (r_coeff <= Scalar(1))) && \"coeff of "
        "restitution lies between 0 and 1.\"");
  if (!(settings.mu >= Scalar(0)))
    internal::throwImpulseCheck("check_expression_if_real<Scalar>(settings.mu >= (Scalar(0))) && \"mu must be positive.\"");
  // What the derivatives are taken around must be there and fit these constraints.
  if (!model.mimicking_joints.empty())
    throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");
  checkConstraints(model, contact_models, contact_datas);
  const auto& inputs = data.workVectorList_1;
  if (inputs.size() != 2 || inputs[0].size() != model.nq || inputs[1].size() != nv || data.dq_after.size() != nv ||
      data.impulse_c.size() != nc || constraintTotalSize(contact_models) != nc || data.contact_chol.jointDim != nv)
    throw std::invalid_argument(
        "impulseDynamics should have been called before, on the same constraints: no impulse to differentiate.");

  const VectorX q = inputs[0], v_before = inputs[1];
  const VectorX dv = data.dq_after - v_before;
  const VectorX impulse = data.impulse_c;

  // Constraint Jacobian (dac_da) and frames of the constraints at q.
  computeJointJacobians(model, data, q);
  for (std::size_t k = 0; k < contact_models.size(); ++k)
    contact_models[k].updatePlacements(model, data, contact_datas[k]);
  data.dac_da.setZero(nc, nv);
  getConstraintsJacobian(model, data, contact_models, contact_datas, data.dac_da);
  const MatrixX J = data.dac_da;

  // The impulses as forces held in the bodies: J^T impulse = sum of J_i^T fext[i].
  std::vector<Force, Eigen::aligned_allocator<Force>> fext(model.njoints, Force::Zero());
  internal::addConstraintForces(data, contact_models, impulse, fext);

  // d/dq of M(q) dv - J(q)^T impulse at fixed dv and impulse: the inverse dynamics at zero velocity with
  // the impulses as forces held in the bodies, without its gravity part, and what the turning of the
  // constraint frames adds to the forces.
  MatrixX rnea_dq = MatrixX::Zero(nv, nv), rnea_dv = MatrixX::Zero(nv, nv), rnea_da = MatrixX::Zero(nv, nv);
  MatrixX gravity_dq = MatrixX::Zero(nv, nv);
  computeGeneralizedGravityDerivatives(model, data, q, gravity_dq);
  computeRNEADerivatives(model, data, q, VectorX::Zero(nv), dv, fext, rnea_dq, rnea_dv, rnea_da);
  // d/dq of J(q) w + Kp error(q) at fixed w = dv + (1 + r) v_before, the constraint velocity after the impact.
  const VectorX w = dv + (Scalar(1) + r_coeff) * v_before;
  internal::ConstraintRowsDerivatives<Scalar, Options> rows;
  internal::constraintRowsDerivatives(model, data, q, w, VectorX(VectorX::Zero(nv)), contact_models, impulse, rows);
  MatrixX dtau_dq = rnea_dq - gravity_dq - rows.force_dq;
  data.dvc_dq = rows.velocity_dq;
  Eigen::Index row = 0;
  for (const auto& cm : contact_models) {
    const int m = cm.size();
    data.dvc_dq.middleRows(row, m) += cm.corrector.Kp.head(m).asDiagonal() * rows.error_dq.middleRows(row, m);
    row += m;
  }

  // Inverse inertia and the operational-space inertia of the constraints.
  // impulseDynamics factorised the KKT matrix at q: M^{-1} comes from the joint block of that factorisation.
  data.Minv.resize(nv, nv);
  getInverseMassMatrix(data.contact_chol, data.Minv);
  const MatrixX Minv = data.Minv;
  const MatrixX G = J * Minv * J.transpose();
  Eigen::LDLT<MatrixX> ldlt(G);
  if (nc > 0 && (ldlt.info() != Eigen::Success || !(ldlt.vectorD().array() > Scalar(0)).all()))
    throw std::invalid_argument(
        "The constraints are dependent (J M^-1 J^T is singular): the impulses have no derivative.");
  data.osim = ldlt.solve(MatrixX::Identity(nc, nc));

  // Implicit derivative of  M dv - J^T impulse = 0,  J (dv + (1 + r) v_before) - desired + Kp error = 0.
  data.dtau_dq = dtau_dq;
  data.dlambda_dtau.noalias() = data.dac_da * Minv;
  data.dvc_dq.noalias() -= data.dlambda_dtau * dtau_dq;
  impulse_partial_dq.noalias() = -data.osim * data.dvc_dq;
  data.dtau_dq.noalias() -= data.dac_da.transpose() * impulse_partial_dq;
  impulse_partial_dv.noalias() = (-(Scalar(1) + r_coeff) * data.osim) * data.dac_da;
  dvimpulse_partial_dq.noalias() = -Minv * data.dtau_dq;
  dvimpulse_partial_dv.noalias() = data.dlambda_dtau.transpose() * impulse_partial_dv;
}

}  // namespace velkor
