/*
 * Runs the proximal ADMM iteration on member vectors that persist between solves and so provide
 * the warm start. A solve validates its input, derives the penalty from the eigenvalue estimate,
 * damps the operator, then repeats linear solve, cone projection and dual update until three
 * residuals meet the absolute tolerance. The operator's damping must match the current penalty
 * whenever it is applied, so each penalty change is followed by a damping update. The final
 * penalty is stored as an exponent for the next solve.
 */
#pragma once

#include <limits>
#include <stdexcept>
#include <string>

namespace velkor {

template <typename _Scalar>
ADMMContactSolverTpl<_Scalar>::ADMMContactSolverTpl(const int problem_dim, const Scalar mu_prox, const Scalar tau,
                                                    const Scalar rho_power, const Scalar rho_power_factor,
                                                    const Scalar ratio_primal_dual,
                                                    const int max_it_largest_eigen_value_solver)
    : Base(problem_dim),
      initialized_(false),
      mu_prox(mu_prox),
      tau(tau),
      rho(Scalar(-1)),
      rho_power(rho_power),
      rho_power_factor(rho_power_factor),
      ratio_primal_dual(ratio_primal_dual),
      max_it_largest_eigen_value_solver(max_it_largest_eigen_value_solver),
      power_iteration_algo(checkedSize(problem_dim), 10, Scalar(1e-8)),
      x_(VectorXs::Zero(problem_dim)),
      y_(VectorXs::Zero(problem_dim)),
      x_prev_(VectorXs::Zero(problem_dim)),
      y_prev_(VectorXs::Zero(problem_dim)),
      z_prev_(VectorXs::Zero(problem_dim)),
      z_(VectorXs::Zero(problem_dim)),
      s_(VectorXs::Zero(problem_dim)),
      rhs_(VectorXs::Zero(problem_dim)),
      primal_feasibility_vec_(VectorXs::Zero(problem_dim)),
      dual_feasibility_vec_(VectorXs::Zero(problem_dim)),
      cholesky_update_count(0),
      stats(Base::max_it) {
  // The estimator takes its limit here only; solve does not read
  // max_it_largest_eigen_value_solver, so changing that member later has no effect on it.
  power_iteration_algo.max_it = max_it_largest_eigen_value_solver;
}

template <typename _Scalar>
template <typename DelassusOperator, typename VectorLike, typename ConeAllocator, typename VectorLikeR>
bool ADMMContactSolverTpl<_Scalar>::solve(DelassusOperator& delassus, const Eigen::MatrixBase<VectorLike>& g,
                                          const std::vector<CoulombFrictionConeTpl<Scalar>, ConeAllocator>& cones,
                                          const Eigen::MatrixBase<VectorLikeR>& R,
                                          const boost::optional<RefConstVectorXs> primal_solution,
                                          const boost::optional<RefConstVectorXs> dual_solution,
                                          bool compute_largest_eigen_values, bool stat_record) {
  const Eigen::Index n = this->problem_size;
  // Entry checks: nothing changes before they all pass.
  if (!(tau > Scalar(0) && tau <= Scalar(1))) throw std::invalid_argument("tau should lie in ]0,1].");
  // The negated comparison also refuses NaN, which a plain mu_prox < 0 would let through.
  if (!(mu_prox >= Scalar(0))) throw std::invalid_argument("mu_prox should be positive.");
  if (!(R.array() >= Scalar(0)).all()) throw std::invalid_argument("R should be a positive vector.");
  VELKOR_CHECK_ARGUMENT_SIZE(R.size(), n, "R.size() is different from problem_size");
  VELKOR_CHECK_ARGUMENT_SIZE(g.size(), n, "g.size() is different from problem_size");
  VELKOR_CHECK_ARGUMENT_SIZE(Eigen::Index(3 * cones.size()), n, "3 * cones.size() is different from problem_size");
  VELKOR_CHECK_ARGUMENT_SIZE(Eigen::Index(delassus.size()), n, "delassus.size() is different from problem_size");
  if (primal_solution)
    VELKOR_CHECK_ARGUMENT_SIZE(primal_solution->size(), n, "x_.size() is different from problem_size");
  if (dual_solution) VELKOR_CHECK_ARGUMENT_SIZE(dual_solution->size(), n, "z_.size() is different from problem_size");

  // Penalty from the spectrum.
  if (compute_largest_eigen_values) power_iteration_algo.run(delassus);
  // Eigen's minCoeff needs at least one coefficient, hence the guard for an empty problem.
  const Scalar R_min = n > 0 ? R.minCoeff() : Scalar(0);
  // Without compute_largest_eigen_values this is whatever the estimator holds from an earlier run.
  Scalar L = power_iteration_algo.largest_eigen_value;
  Scalar m = mu_prox + R_min;
  if (n == 0) L = m = Scalar(1);  // an empty problem: any penalty serves
  if (!(L > Scalar(0) && m > Scalar(0) && std::isfinite(L) && std::isfinite(m)))
    throw std::invalid_argument(
        "The ADMM penalty needs a positive finite largest eigenvalue L and a positive mu_prox + min(R) = m (L = " +
        std::to_string(L) + ", m = " + std::to_string(m) + ").");
  // Multiplying the penalty by this factor equals adding rho_power_factor to the exponent. With L
  // = 1, m = 1e-6 and the default powers, the penalty starts near 0.0158 and the factor is about
  // 2.
  const Scalar rho_increment = std::pow(L / m, rho_power_factor);
  Scalar rho_ = computeRho(L, m, rho_power);
  if (!(rho_ > Scalar(0) && std::isfinite(rho_)))
    throw std::invalid_argument("The ADMM penalty computed from rho_power is not a positive finite number.");

  Scalar prox_value = rho_ * tau + mu_prox;
  rhs_ = (R.array() + prox_value).matrix();
  delassus.updateDamping(rhs_);
  cholesky_update_count = 1;

  // Initial iterates.
  if (primal_solution)
    x_ = *primal_solution;
  else if (initialized_)
    x_ = y_;
  else
    x_.setZero(n);
  // After an earlier solve and without a dual guess, z_ keeps its previous value, even when a new
  // primal guess is given.
  y_.resize(n);
  computeConeProjection(cones, x_, y_);
  if (dual_solution) {
    z_ = *dual_solution;
  } else if (!initialized_) {
    z_.resize(n);
    delassus.multiplyInto(y_, z_);
    // The product includes the damping; removing the proximal part leaves (G + diag(R)) y.
    z_ -= prox_value * y_;
    z_ += g;
    s_.resize(n);
    computeComplementarityShift(cones, z_, s_);
    z_ += s_;
    computeDualConeProjection(cones, z_, z_);
  }
  x_prev_.resize(n);
  y_prev_.resize(n);
  z_prev_.resize(n);
  s_.resize(n);
  primal_feasibility_vec_.resize(n);
  dual_feasibility_vec_.resize(n);
  if (stat_record) stats.reset();
  // Set before the loop, so the iterates of a solve that throws midway still seed the next one.
  initialized_ = true;

  this->timer.start();
  Scalar primal_feasibility = 0, dual_feasibility = 0, complementarity = 0, iterate_change = 0;
  int k = 1;
  try {
    for (; k <= this->max_it; ++k) {
      x_prev_ = x_;
      y_prev_ = y_;
      z_prev_ = z_;
      // The shift is frozen at the previous dual iterate, which keeps the step below linear in x.
      computeComplementarityShift(cones, z_, s_);

      const Scalar rho_tau = rho_ * tau;
      // x_ still holds the previous iterate here, as the proximal term requires.
      rhs_ = rho_tau * y_ + mu_prox * x_ + z_ - g - s_;
      delassus.applyInverseInPlace(rhs_);
      x_ = rhs_;

      rhs_ = x_ - z_ / rho_tau;
      computeConeProjection(cones, rhs_, y_);
      // With p = x - z / rho_tau, this equals rho_tau (y - p), which lies in the dual cone and is
      // orthogonal to y up to rounding. On a normal axis with x = 1, z = 4, rho_tau = 2: p = -1, y
      // = 0 and the new z is 2.
      z_ -= rho_tau * (x_ - y_);

      primal_feasibility_vec_ = x_ - y_;
      rhs_ = y_ - y_prev_;
      iterate_change = infinityNorm(rhs_);
      // Together with the mu_prox term this equals, up to sign, the defect (G + diag(R)) x + g + s
      // - z, obtained without another product with G.
      dual_feasibility_vec_ = rho_tau * rhs_;
      rhs_ = x_ - x_prev_;
      dual_feasibility_vec_ += mu_prox * rhs_;

      primal_feasibility = infinityNorm(primal_feasibility_vec_);
      dual_feasibility = infinityNorm(dual_feasibility_vec_);
      complementarity = computeConicComplementarity(cones, y_, z_);

      if (stat_record) {
        // Must run before the penalty update, while prox_value still matches the operator's
        // damping. Overwriting rhs_ and s_ is harmless because the next iteration recomputes both.
        delassus.multiplyInto(y_, rhs_);
        rhs_ += g - prox_value * y_;
        VectorXs w(rhs_);
        computeComplementarityShift(cones, rhs_, s_);
        w += s_;
        VectorXs w_proj(n);
        computeDualConeProjection(cones, w, w_proj);
        stats.primal_feasibility.push_back(primal_feasibility);
        stats.dual_feasibility.push_back(dual_feasibility);
        stats.dual_feasibility_ncp.push_back(infinityNorm(w_proj - w));
        stats.complementarity.push_back(complementarity);
        stats.rho.push_back(rho_);
      }

      // A NaN residual fails these comparisons, so such a solve runs to the limit and returns
      // false.
      if (complementarity <= this->absolute_precision && dual_feasibility <= this->absolute_precision &&
          primal_feasibility <= this->absolute_precision)
        break;

      bool update = false;
      // With a ratio of 10, primal 1e-2 against dual 1e-4 changes the penalty, while residuals
      // within a factor of 10 leave it alone and spare a damping update.
      if (primal_feasibility > ratio_primal_dual * dual_feasibility) {
        rho_ *= rho_increment;
        update = true;
      } else if (dual_feasibility > ratio_primal_dual * primal_feasibility) {
        rho_ /= rho_increment;
        update = true;
      }
      if (update) {
        // z_ is stored unscaled, so it needs no rescaling when the penalty changes.
        prox_value = rho_ * tau + mu_prox;
        rhs_ = (R.array() + prox_value).matrix();
        delassus.updateDamping(rhs_);
        ++cholesky_update_count;
      }
    }
  } catch (...) {
    this->timer.stop();
    throw;
  }

  this->absolute_residual = dual_feasibility;
  internal::updateMaxKeepingNaN(this->absolute_residual, complementarity);
  internal::updateMaxKeepingNaN(this->absolute_residual, primal_feasibility);
  this->relative_residual = iterate_change;
  // When the limit is reached without convergence, k has already passed it: a limit of 1000 stores
  // 1001.
  this->it = k;
  // The next solve starts from this one's final penalty through rho_power; an exponent that cannot be formed
  // (L = m) would poison it, so the previous one stays.
  const Scalar new_rho_power = computeRhoPower(L, m, rho_);
  // This replaces any value given to setRhoPower. With L = 1 and m = 1e-6, a final penalty of
  // 0.0316 gives an exponent of about 0.25.
  if (std::isfinite(new_rho_power)) rho_power = new_rho_power;
  rho = rho_;
  if (stat_record) {
    stats.it = this->it;
    stats.cholesky_update_count = cholesky_update_count;
  }
  this->timer.stop();
  return k <= this->max_it;
}

}  // namespace velkor
