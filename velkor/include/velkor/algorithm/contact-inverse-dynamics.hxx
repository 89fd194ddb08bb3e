/*
 * Solves for friction-cone contact impulses by sweeping over the contacts until the largest change
 * is small, then feeds the matching forces to rnea to get joint torques. contactInverseDynamics
 * predicts the next contact velocity, calls computeContactForces in impulse units, and divides by
 * dt. Both validate their input through checkContactProblem first, and both refresh the constraint
 * placements through getConstraintsJacobian. Results are returned as references into data, so a
 * later call overwrites them.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

namespace velkor {
namespace internal {

// Throws on the first inconsistency and writes nothing, so callers run it before touching data or
// the contact datas.
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator,
          class DataAllocator, class Cone, class ConeAllocator>
void checkContactProblem(const ModelTpl<Scalar, Options, JC>& model,
                         const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& cms,
                         const std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& cds,
                         const std::vector<Cone, ConeAllocator>& cones, Eigen::Index problem_size,
                         Eigen::Index correction_size, const ProximalSettingsTpl<Scalar>& settings) {
  // The division rounds down: 7 entries give 2 contacts, and two point constraints pass the count
  // tests. The row total below then catches it, as 6 differs from 7.
  const Eigen::Index n_contacts = problem_size / 3;
  VELKOR_CHECK_ARGUMENT_SIZE(correction_size, problem_size,
                             "constraint_correction.size() is different from problem_size");
  VELKOR_CHECK_ARGUMENT_SIZE(Eigen::Index(cms.size()), n_contacts, "contact_models.size() is different from n_contacts");
  VELKOR_CHECK_ARGUMENT_SIZE(Eigen::Index(cds.size()), n_contacts, "contact_datas.size() is different from n_contacts");
  VELKOR_CHECK_ARGUMENT_SIZE(Eigen::Index(cones.size()), n_contacts, "cones.size() is different from n_contacts");
  // Written as a negated comparison so that a NaN is refused too. A positive mu keeps the divisor
  // R + mu above zero even where R is zero.
  if (!(settings.mu > Scalar(0))) throw std::invalid_argument("mu has to be strictly positive");
  Eigen::Index total = 0;
  for (const auto& cm : cms) total += cm.size();
  VELKOR_CHECK_ARGUMENT_SIZE(problem_size, total, "J_.rows() is different from constraint_size");
  for (const auto& cm : cms)
    if (cm.type != CONTACT_3D) throw std::invalid_argument("Frictional contacts must be point (CONTACT_3D) constraints.");
  checkConstraints(model, cms, cds);
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator,
          class DataAllocator, class Cone, class ConeAllocator>
const typename DataTpl<Scalar, Options, JC>::VectorXs& computeContactForces(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& c_ref,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    const std::vector<Cone, ConeAllocator>& cones, const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& R,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& constraint_correction, ProximalSettingsTpl<Scalar>& settings,
    const boost::optional<Eigen::Matrix<Scalar, Eigen::Dynamic, 1>>& lambda_guess) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  const Eigen::Index problem_size = R.size();
  internal::checkContactProblem(model, contact_models, contact_datas, cones, problem_size,
                                constraint_correction.size(), settings);
  VELKOR_CHECK_ARGUMENT_SIZE(c_ref.size(), problem_size, "c_ref.size() is different from problem_size");
  if (lambda_guess)
    VELKOR_CHECK_ARGUMENT_SIZE(lambda_guess->size(), problem_size, "data.impulse_c.size() is different from problem_size");
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");

  // The placements of the constraint frames, from data.oMi as it stands.
  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(problem_size, model.nv);
  // The call is made for its effect on contact_datas; the iteration below does not read J.
  getConstraintsJacobian(model, data, contact_models, contact_datas, J);

  const Scalar rho = settings.mu;
  const VectorXs R_prox = R.array() + rho;
  const VectorXs c = c_ref + constraint_correction;
  // A reference, so the iterates are written straight into data.impulse_c.
  VectorXs& lambda = data.impulse_c;
  if (lambda_guess)
    lambda = *lambda_guess;
  else
    lambda.setZero(problem_size);
  VectorXs lambda_previous(problem_size);
  Scalar previous_norm = problem_size ? lambda.template lpNorm<Eigen::Infinity>() : Scalar(0);
  // On convergence iter is the number of sweeps done; when the sweeps run out it ends at max_iter
  // + 1, for example 11 for a limit of 10.
  for (settings.iter = 1; settings.iter <= settings.max_iter;) {
    lambda_previous = lambda;
    for (std::size_t j = 0; j < cones.size(); ++j) {
      const Eigen::Index k = Eigen::Index(3 * j);
      // Contact velocity including compliance, c + R lambda. This contact's segment has not been
      // updated yet in the sweep, so lambda still equals lambda_previous here, and the order of
      // the contacts does not matter.
      const Vector3 sigma = c.template segment<3>(k) + R.template segment<3>(k).cwiseProduct(lambda.template segment<3>(k));
      Vector3 u;
      // Solves c + R u + rho (u - lambda_previous) = 0 for each component. With c = -1, R = 1, rho
      // = 1 and a start at 0, successive values are 0.5, 0.75, 0.875, tending to -c/R = 1 while
      // the cone is not active.
      u.template head<2>() = -(c.template segment<2>(k) - rho * lambda_previous.template segment<2>(k))
                                  .cwiseQuotient(R_prox.template segment<2>(k));
      // The normal row has the same form, with the cone's correction for the current velocity
      // added to c.
      u[2] = -(c[k + 2] + cones[j].computeNormalCorrection(sigma)[2] - rho * lambda_previous[k + 2]) / R_prox[k + 2];
      // The projection is weighted by the same diagonal R + rho that divided u, so it stays
      // consistent with the proximal step when R differs between components.
      lambda.template segment<3>(k) = cones[j].weightedProject(u, Vector3(R_prox.template segment<3>(k)));
    }
    // The size guard avoids taking the infinity norm of an empty vector; an empty problem stops
    // after one sweep.
    settings.relative_residual = problem_size ? (lambda - lambda_previous).template lpNorm<Eigen::Infinity>() : Scalar(0);
    const Scalar norm = problem_size ? lambda.template lpNorm<Eigen::Infinity>() : Scalar(0);
    // The comparison includes equality, so impulses that stay at zero stop at once with 0 <= 0.
    if (settings.relative_residual <= settings.relative_accuracy * std::max(previous_norm, norm)) break;
    previous_norm = norm;
    ++settings.iter;
  }
  return data.impulse_c;
}

template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator,
          class DataAllocator, class Cone, class ConeAllocator>
const typename DataTpl<Scalar, Options, JC>::VectorXs& contactInverseDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& q, const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& v,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& a, const Scalar dt,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    const std::vector<Cone, ConeAllocator>& cones, const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& R,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& constraint_correction, ProximalSettingsTpl<Scalar>& settings,
    const boost::optional<Eigen::Matrix<Scalar, Eigen::Dynamic, 1>>& lambda_guess) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  typedef ForceTpl<Scalar, Options> Force;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  const Eigen::Index problem_size = R.size();
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "q.size() is different from model.nq");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "v.size() is different from model.nv");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "a.size() is different from model.nv");
  if (!(dt > Scalar(0)) || !std::isfinite(dt)) throw std::invalid_argument("dt should be positive and finite.");
  // Repeated inside computeContactForces, but needed here because getConstraintsJacobian writes to
  // contact_datas before that call.
  internal::checkContactProblem(model, contact_models, contact_datas, cones, problem_size,
                                constraint_correction.size(), settings);
  if (lambda_guess)
    VELKOR_CHECK_ARGUMENT_SIZE(lambda_guess->size(), problem_size, "data.impulse_c.size() is different from problem_size");
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");

  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(problem_size, model.nv);
  getConstraintsJacobian(model, data, contact_models, contact_datas, J);
  const VectorXs c_next = J * (v + dt * a);
  boost::optional<VectorXs> impulse_guess;
  // The guess is a force while the solver works on impulses: 50 with dt = 0.01 starts at 0.5, and
  // the division below turns the result back.
  if (lambda_guess) impulse_guess = VectorXs(*lambda_guess * dt);
  computeContactForces(model, data, c_next, contact_models, contact_datas, cones, R, constraint_correction, settings,
                       impulse_guess);
  data.lambda_c = data.impulse_c / dt;

  // Each contact pushes frame 1 with its force and frame 2 with the opposite one (J^T lambda in joint space).
  std::vector<Force, Eigen::aligned_allocator<Force>> fext(std::size_t(model.njoints), Force::Zero());
  // Forces are summed per joint, in joint axes, because several contacts may act on the same body.
  // Joint 0 is skipped, as a force on the fixed world adds no torque.
  for (std::size_t i = 0; i < contact_models.size(); ++i) {
    const auto& cm = contact_models[i];
    const auto& cd = contact_datas[i];
    const Vector3 block = data.lambda_c.template segment<3>(Eigen::Index(3 * i));
    // f1 must be in the axes of frame 1; a LOCAL force already is, otherwise it is in world axes
    // and is rotated back. The moment is zero at the contact point, and act adds the lever arm to
    // the joint.
    const Vector3 f1 = cm.reference_frame == LOCAL ? block : Vector3(cd.oMc1.rotation().transpose() * block);
    if (cm.joint1_id) fext[cm.joint1_id] += cm.joint1_placement.act(Force(f1, Vector3::Zero()));
    if (cm.joint2_id) {
      // c1Mc2 rotates frame 2 axes into frame 1, so its transpose expresses the opposite force in
      // frame 2, where joint2_placement expects it.
      const Vector3 f2 = -(cd.c1Mc2.rotation().transpose() * f1);
      fext[cm.joint2_id] += cm.joint2_placement.act(Force(f2, Vector3::Zero()));
    }
  }
  rnea(model, data, q, v, a, fext);
  return data.tau;
}

}  // namespace velkor
