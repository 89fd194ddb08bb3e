#pragma once

#include <cmath>
#include <limits>

#include "velkor/algorithm/joint-configuration.hpp"

namespace velkor {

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

  // The differences run on copies, so that data keeps what the last call left in it.
  DataTpl<Scalar, Options, JC> work(model);
  std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator> datas(contact_datas);
  ProximalSettingsTpl<Scalar> prox(settings);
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
