#pragma once

#include <cmath>
#include <limits>

#include "velkor/algorithm/frames-derivatives.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/rnea-derivatives.hpp"

namespace velkor {

namespace internal {

/// Frame and point constraints of one body in its local frame, without Baumgarte gains: their rows are the
/// spatial acceleration of the frame (its linear part for a point: the derivative of the point's velocity in
/// the rotating frame), whose derivatives the frame-derivative algorithms give.
template <typename Scalar, int Options, class ModelAllocator>
bool hasAnalyticConstraintDerivatives(
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models) {
  for (const auto& cm : contact_models)
    if ((cm.type != CONTACT_6D && cm.type != CONTACT_3D) || cm.joint2_id != 0 || cm.reference_frame != LOCAL || !cm.corrector.Kp.isZero(0) ||
        !cm.corrector.Kd.isZero(0))
      return false;
  return true;
}

/// Implicit differentiation of the constrained dynamics at the solution (ddq, lambda):
///   M ddq + nle - J^T lambda = tau (the inverse dynamics with the constraint forces as external forces) and
///   J ddq + gamma = 0 (the frame accelerations),
/// so that K [-dlambda; dddq] = -[d(frame accelerations); d(inverse dynamics)] with the KKT matrix K of the
/// contact Cholesky factorisation, solved with the proximal iterations of the dynamics (one when undamped).
/// Returns false (nothing written) when the constraints are not of the kind handled here.
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator, class DataAllocator>
bool analyticConstraintDerivatives(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data, DataTpl<Scalar, Options, JC>& work,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& q, const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& v,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& tau,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& datas, ProximalSettingsTpl<Scalar>& prox) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic> MatrixXs;
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Options> Matrix6x;
  typedef ForceTpl<Scalar, Options> Force;
  if (!hasAnalyticConstraintDerivatives(contact_models)) return false;
  const Eigen::Index nv = model.nv;
  // The solution and the factorisation at the state of the last call.
  const VectorXs ddq = constraintDynamics(model, work, q, v, tau, contact_models, datas, prox);
  const VectorXs lambda = work.lambda_c;
  const Eigen::Index m = lambda.size();

  std::vector<Force, Eigen::aligned_allocator<Force>> fext(std::size_t(model.njoints), Force::Zero());
  Eigen::Index row = 0;
  for (const auto& cm : contact_models) {
    Eigen::Matrix<Scalar, 6, 1> f = Eigen::Matrix<Scalar, 6, 1>::Zero();
    f.head(cm.size()) = lambda.segment(row, cm.size());
    fext[cm.joint1_id] += cm.joint1_placement.act(Force(f));
    row += cm.size();
  }
  MatrixXs dtau_dq = MatrixXs::Zero(nv, nv), dtau_dv = MatrixXs::Zero(nv, nv), dtau_da = MatrixXs::Zero(nv, nv);
  computeRNEADerivatives(model, work, q, v, ddq, fext, dtau_dq, dtau_dv, dtau_da);
  MatrixXs dacc_dq(m, nv), dacc_dv(m, nv);
  Matrix6x v_dq(6, nv), a_dq(6, nv), a_dv(6, nv), a_da(6, nv);
  row = 0;
  for (const auto& cm : contact_models) {
    v_dq.setZero(); a_dq.setZero(); a_dv.setZero(); a_da.setZero();
    getFrameAccelerationDerivatives(model, work, cm.joint1_id, cm.joint1_placement, LOCAL, v_dq, a_dq, a_dv, a_da);
    dacc_dq.middleRows(row, cm.size()) = a_dq.topRows(cm.size());
    dacc_dv.middleRows(row, cm.size()) = a_dv.topRows(cm.size());
    row += cm.size();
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
    column(-dacc_dq.col(k), -dtau_dq.col(k), data.ddq_dq.col(k), data.dlambda_dq.col(k));
    column(-dacc_dv.col(k), -dtau_dv.col(k), data.ddq_dv.col(k), data.dlambda_dv.col(k));
    column(zero_c, VectorXs::Unit(nv, k), data.ddq_dtau.col(k), data.dlambda_dtau.col(k));
  }
  return true;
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
  const int nv = model.nv;
  const VectorXs q = inputs[0], v = inputs[1], tau = inputs[2];

  // The work runs on copies, so that data keeps what the last call left in it.
  DataTpl<Scalar, Options, JC> work(model);
  std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator> datas(contact_datas);
  ProximalSettingsTpl<Scalar> prox(settings);
  if (internal::analyticConstraintDerivatives(model, data, work, q, v, tau, contact_models, datas, prox)) return;
  const Scalar h = std::cbrt(std::numeric_limits<Scalar>::epsilon());
  VectorXs qk(model.nq), dq = VectorXs::Zero(nv), ddq_plus(nv), lambda_plus(nc);

  // Central difference of (ddq, lambda) along one direction: `at(t)` runs the dynamics at the point t.
  auto difference = [&](auto at, Eigen::Index column, auto& ddq_d, auto& lambda_d) {
    ddq_plus = at(h);
    lambda_plus = work.lambda_c;
    const VectorXs& ddq_minus = at(-h);
    ddq_d.col(column) = (ddq_plus - ddq_minus) / (2 * h);
    lambda_d.col(column) = (lambda_plus - work.lambda_c) / (2 * h);
  };
  data.ddq_dq.resize(nv, nv);
  data.ddq_dv.resize(nv, nv);
  data.ddq_dtau.resize(nv, nv);
  data.dlambda_dq.resize(nc, nv);
  data.dlambda_dv.resize(nc, nv);
  data.dlambda_dtau.resize(nc, nv);
  for (int k = 0; k < nv; ++k) {
    difference(
        [&](Scalar t) -> const VectorXs& {
          dq.setZero();
          dq[k] = t;
          integrate(model, q, dq, qk);
          return constraintDynamics(model, work, qk, v, tau, contact_models, datas, prox);
        },
        k, data.ddq_dq, data.dlambda_dq);
    difference(
        [&](Scalar t) -> const VectorXs& {
          dq = v;
          dq[k] += t;
          return constraintDynamics(model, work, q, dq, tau, contact_models, datas, prox);
        },
        k, data.ddq_dv, data.dlambda_dv);
    difference(
        [&](Scalar t) -> const VectorXs& {
          dq = tau;
          dq[k] += t;
          return constraintDynamics(model, work, q, v, dq, contact_models, datas, prox);
        },
        k, data.ddq_dtau, data.dlambda_dtau);
  }
}

}  // namespace velkor
