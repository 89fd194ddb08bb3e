#pragma once

#include <cmath>
#include <limits>

#include "velkor/algorithm/constraint-kinematics-derivatives.hpp"
#include "velkor/algorithm/rnea-derivatives.hpp"

namespace velkor {

namespace internal {

/// Implicit differentiation of the constrained dynamics at the solution (ddq, lambda):
///   M ddq + nle - J^T lambda = tau (the inverse dynamics with the constraint forces as external forces) and
///   acceleration(q, v, ddq) - desired + Kd (velocity - desired) + Kp error = 0 (each constraint's rows),
/// so that K [-dlambda; dddq] = -[d(constraint rows); d(inverse dynamics)] with the KKT matrix K of the
/// contact Cholesky factorisation, solved with the proximal iterations of the dynamics (one when undamped).
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator, class DataAllocator>
void analyticConstraintDerivatives(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data, DataTpl<Scalar, Options, JC>& work,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& q, const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& v,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& tau,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& datas, ProximalSettingsTpl<Scalar>& prox) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic> MatrixXs;
  typedef ForceTpl<Scalar, Options> Force;
  const Eigen::Index nv = model.nv;
  // The solution and the factorisation at the state of the last call.
  const VectorXs ddq = constraintDynamics(model, work, q, v, tau, contact_models, datas, prox);
  const VectorXs lambda = work.lambda_c;
  const Eigen::Index m = lambda.size();

  // The constraint forces held in the bodies, then what their turning with the constraint frames adds.
  std::vector<Force, Eigen::aligned_allocator<Force>> fext(std::size_t(model.njoints), Force::Zero());
  addConstraintForces(work, contact_models, lambda, fext);
  MatrixXs dtau_dq = MatrixXs::Zero(nv, nv), dtau_dv = MatrixXs::Zero(nv, nv), dtau_da = MatrixXs::Zero(nv, nv);
  computeRNEADerivatives(model, work, q, v, ddq, fext, dtau_dq, dtau_dv, dtau_da);
  ConstraintRowsDerivatives<Scalar, Options> rows;
  constraintRowsDerivatives(model, work, q, v, ddq, contact_models, lambda, rows);
  dtau_dq -= rows.force_dq;
  MatrixXs dres_dq = rows.acceleration_dq, dres_dv = rows.acceleration_dv;
  Eigen::Index row = 0;
  for (const auto& cm : contact_models) {
    const int s = cm.size();
    const auto Kp = cm.corrector.Kp.head(s).asDiagonal();
    const auto Kd = cm.corrector.Kd.head(s).asDiagonal();
    dres_dq.middleRows(row, s) += Kd * rows.velocity_dq.middleRows(row, s) + Kp * rows.error_dq.middleRows(row, s);
    dres_dv.middleRows(row, s) += Kd * rows.velocity_dv.middleRows(row, s);
    row += s;
  }

  // One column of the derivatives for the right-hand side [rhs_c; rhs_v] of the KKT system.
  VectorXs x(m + nv), dlambda(m), previous(m);
  auto column = [&](const auto& rhs_c, const auto& rhs_v, auto ddq_col, auto lambda_col) {
    dlambda.setZero();
    for (int k = 0; k < prox.max_iter; ++k) {
      x.head(m) = rhs_c + prox.mu * dlambda;
      x.tail(nv) = rhs_v;
      work.contact_chol.solveInPlace(x);
      previous = dlambda;
      dlambda = -x.head(m);
      const Scalar change = m > 0 ? (dlambda - previous).template lpNorm<Eigen::Infinity>() : Scalar(0);
      if (prox.mu == Scalar(0) || change <= prox.absolute_accuracy ||
          change <= prox.relative_accuracy * dlambda.template lpNorm<Eigen::Infinity>())
        break;
    }
    ddq_col = x.tail(nv);
    lambda_col = dlambda;
  };
  data.ddq_dq.resize(nv, nv);
  data.ddq_dv.resize(nv, nv);
  data.ddq_dtau.resize(nv, nv);
  data.dlambda_dq.resize(m, nv);
  data.dlambda_dv.resize(m, nv);
  data.dlambda_dtau.resize(m, nv);
  const VectorXs zero_c = VectorXs::Zero(m);
  for (Eigen::Index k = 0; k < nv; ++k) {
    column(-dres_dq.col(k), -dtau_dq.col(k), data.ddq_dq.col(k), data.dlambda_dq.col(k));
    column(-dres_dv.col(k), -dtau_dv.col(k), data.ddq_dv.col(k), data.dlambda_dv.col(k));
    column(zero_c, VectorXs::Unit(nv, k), data.ddq_dtau.col(k), data.dlambda_dtau.col(k));
  }
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator, class DataAllocator>
void computeConstraintDynamicsDerivatives(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    const ProximalSettingsTpl<Scalar>& settings) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  checkConstraints(model, contact_models, contact_datas);
  if (!model.mimicking_joints.empty())
    throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");
  const auto& inputs = data.workVectorList_0;
  if (inputs.size() != 3 || inputs[0].size() != model.nq || inputs[1].size() != model.nv ||
      inputs[2].size() != model.nv)
    throw std::runtime_error("computeConstraintDynamicsDerivatives needs constraintDynamics to be called first.");
  Eigen::Index nc = 0;
  for (const auto& cm : contact_models) nc += cm.size();
  if (nc != data.lambda_c.size())
    throw std::invalid_argument("The constraint models are not those of the last constraintDynamics call (" +
                                std::to_string(nc) + " rows instead of " + std::to_string(data.lambda_c.size()) +
                                ").");
  const VectorXs q = inputs[0], v = inputs[1], tau = inputs[2];

  // The work runs on copies, so that data keeps what the last call left in it.
  DataTpl<Scalar, Options, JC> work(model);
  std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator> datas(contact_datas);
  ProximalSettingsTpl<Scalar> prox(settings);
  internal::analyticConstraintDerivatives(model, data, work, q, v, tau, contact_models, datas, prox);
}

}  // namespace velkor
