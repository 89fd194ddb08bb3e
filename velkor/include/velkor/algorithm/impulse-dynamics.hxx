#pragma once

namespace velkor {

template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename TangentVectorType, class ModelAllocator, class DataAllocator>
const typename DataTpl<Scalar, Options, JC>::VectorXs& impulseDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v_before,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas, const Scalar r_coeff,
    const ProximalSettingsTpl<Scalar>& prox_settings) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  internal::checkVectorSize(model.nq, q.size(), "q.size() is different from model.nq");
  internal::checkVectorSize(model.nv, v_before.size(), "v.size() is different from model.nv");
  checkConstraints(model, contact_models, contact_datas);
  if (!model.mimicking_joints.empty())
    throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
  if (prox_settings.max_iter < 1) throw std::invalid_argument("prox_settings.max_iter should be at least 1.");
  if (!(prox_settings.mu >= Scalar(0))) throw std::invalid_argument("prox_settings.mu should be non-negative.");
  if (!std::isfinite(r_coeff)) throw std::invalid_argument("r_coeff should be finite.");
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");
  // The settings are read only: the iterations run on a copy (the caller may share one default object).
  ProximalSettingsTpl<Scalar> settings(prox_settings);

  auto& chol = data.contact_chol;
  if (!chol.isAllocatedFor(model, contact_models)) chol.allocate(model, contact_models);
  const Eigen::Index m = chol.constraintDim(), nv = model.nv;
  crbaWorldConvention(model, data, q);
  forwardKinematics(model, data, q, v_before, VectorXs::Zero(nv));  // body velocities for the constraint rows
  chol.compute(model, data, contact_models, contact_datas, settings.mu);

  // Impact law of each constraint: its velocity after the impact is
  //   J dq_after = -r J v_before + desired_contact_velocity - Kp .* placement error,
  // the proportional gain pulling a drifted contact back to its desired placement. Kd damps a velocity
  // error over time and has nothing to act on in an instantaneous velocity jump.
  // Constraint rows: J dv = target - J v_before; joint rows: M dv - J^T impulse = 0.
  VectorXs& rhs = data.primal_rhs_contact;
  rhs.resize(m + nv);
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options, 6, 1> RowsVector;
  Eigen::Index row = 0;
  for (std::size_t i = 0; i < contact_models.size(); ++i) {
    const auto& cm = contact_models[i];
    auto& cd = contact_datas[i];
    const int s = cm.size();
    RowsVector velocity(s), drift(s), error(s);
    internal::constraintKinematics(cm, data, cd, velocity, drift, error);
    const RowsVector target = -r_coeff * velocity + cm.desired_contact_velocity.toVector().head(s) -
                              cm.corrector.Kp.head(s).cwiseProduct(error);
    cd.contact_placement_error.setZero();
    cd.contact_placement_error.toVector().head(s) = error;
    rhs.segment(row, s) = target - velocity;
    row += s;
  }
  rhs.tail(nv).setZero();
  internal::proximalIterations(data, m, nv, settings);

  data.impulse_c = data.lambda_c;
  data.dq_after = v_before + data.primal_dual_contact_solution.tail(nv);
  row = 0;
  for (std::size_t i = 0; i < contact_models.size(); ++i) {
    const int s = contact_models[i].size();
    auto& cd = contact_datas[i];
    cd.contact_force.setZero();
    cd.contact_force.toVector().head(s) = data.impulse_c.segment(row, s);
    row += s;
  }
  // The inputs of this call, for computeImpulseDynamicsDerivatives (sized once, then reused).
  auto& inputs = data.workVectorList_1;
  if (inputs.size() != 2) inputs.resize(2);
  inputs[0] = q;
  inputs[1] = v_before;
  return data.dq_after;
}

}  // namespace velkor
