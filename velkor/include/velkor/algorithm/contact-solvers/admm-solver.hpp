#pragma once
// ADMM solver of the frictional contact problem: find forces y in the product of Coulomb cones and
// velocities z = (G + diag(R)) y + g in the dual cones (after the complementarity shift) with y . z = 0,
// alternating a linear solve with the damped Delassus operator, a projection on the cones and a dual update.
// The penalty starts from the spectrum of the operator and follows the balance of primal and dual feasibility.

#include <Eigen/Core>
#include <boost/optional.hpp>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "velkor/algorithm/contact-solvers/cone-operations.hpp"
#include "velkor/algorithm/contact-solvers/contact-solver-base.hpp"
#include "velkor/algorithm/friction-cones.hpp"
#include "velkor/math/power-iteration.hpp"

namespace velkor {

template <typename _Scalar>
struct ADMMContactSolverTpl : ContactSolverBaseTpl<_Scalar> {
  typedef _Scalar Scalar;
  typedef ContactSolverBaseTpl<Scalar> Base;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  typedef Eigen::Ref<const VectorXs> RefConstVectorXs;
  typedef PowerIterationAlgoTpl<VectorXs> PowerIterationAlgo;

  /// Per-iteration record of a solve made with statistics recording on.
  struct SolverStats {
    explicit SolverStats(const int max_it) : it(0), cholesky_update_count(0) {
      if (max_it < 0) throw std::length_error("SolverStats: max_it should not be negative.");
      if (max_it > 0) {
        primal_feasibility.reserve(std::size_t(max_it));
        dual_feasibility.reserve(std::size_t(max_it));
        dual_feasibility_ncp.reserve(std::size_t(max_it));
        complementarity.reserve(std::size_t(max_it));
        rho.reserve(std::size_t(max_it));
      }
    }
    void reset() {
      primal_feasibility.clear();
      dual_feasibility.clear();
      dual_feasibility_ncp.clear();
      complementarity.clear();
      rho.clear();
      it = 0;
      cholesky_update_count = 0;
    }
    std::size_t size() const { return primal_feasibility.size(); }

    int it;                                  ///< iterations of the recorded solve
    int cholesky_update_count;               ///< damping updates of the recorded solve
    std::vector<Scalar> primal_feasibility;  ///< one entry per iteration
    std::vector<Scalar> dual_feasibility;
    std::vector<Scalar> dual_feasibility_ncp;
    std::vector<Scalar> complementarity;
    std::vector<Scalar> rho;  ///< the penalty used in each iteration
  };

  /// A negative size is refused (std::invalid_argument).
  explicit ADMMContactSolverTpl(const int problem_dim, const Scalar mu_prox = Scalar(1e-6),
                                const Scalar tau = Scalar(0.5), const Scalar rho_power = Scalar(0.2),
                                const Scalar rho_power_factor = Scalar(0.05), const Scalar ratio_primal_dual = Scalar(10),
                                const int max_it_largest_eigen_value_solver = 20);

  void setRho(const Scalar value) { rho = value; }
  Scalar getRho() const { return rho; }
  void setRhoPower(const Scalar value) { rho_power = value; }
  Scalar getRhoPower() const { return rho_power; }
  void setRhoPowerFactor(const Scalar value) { rho_power_factor = value; }
  Scalar getRhoPowerFactor() const { return rho_power_factor; }
  void setTau(const Scalar value) { tau = value; }
  Scalar getTau() const { return tau; }
  void setProximalValue(const Scalar value) { mu_prox = value; }
  Scalar getProximalValue() const { return mu_prox; }
  void setRatioPrimalDual(const Scalar value) {
    if (!(value > Scalar(0))) throw std::invalid_argument("The ratio primal/dual should be positive strictly");
    ratio_primal_dual = value;
  }
  Scalar getRatioPrimalDual() const { return ratio_primal_dual; }

  const VectorXs& getPrimalSolution() const { return y_; }
  const VectorXs& getDualSolution() const { return z_; }
  int getCholeskyUpdateCount() const { return cholesky_update_count; }
  PowerIterationAlgo& getPowerIterationAlgo() { return power_iteration_algo; }
  SolverStats& getStats() { return stats; }

  /// The penalty (L/m)^rho_power * sqrt(L m) from the largest and lowest eigenvalues.
  static Scalar computeRho(const Scalar L, const Scalar m, const Scalar rho_power) {
    return std::pow(L / m, rho_power) * std::sqrt(L * m);
  }
  /// The exponent that gives the penalty rho: ln(rho / sqrt(L m)) / ln(L / m).
  static Scalar computeRhoPower(const Scalar L, const Scalar m, const Scalar rho) {
    return std::log(rho / std::sqrt(L * m)) / std::log(L / m);
  }

  /// Solves the problem (delassus, g, cones, R), from the guesses when given, else from the previous solve.
  /// Returns true when the stopping test was met within max_it iterations. Leaves the operator damped with
  /// R + rho tau + mu_prox. Refused (std::invalid_argument) before anything changes: tau outside ]0, 1],
  /// negative mu_prox or R, lengths of R, g, the guesses, the operator or the cones that differ from the
  /// problem size, and a penalty that cannot be formed (zero largest eigenvalue or zero mu_prox + min R).
  template <typename DelassusOperator, typename VectorLike, typename ConeAllocator, typename VectorLikeR>
  bool solve(DelassusOperator& delassus, const Eigen::MatrixBase<VectorLike>& g,
             const std::vector<CoulombFrictionConeTpl<Scalar>, ConeAllocator>& cones,
             const Eigen::MatrixBase<VectorLikeR>& R,
             const boost::optional<RefConstVectorXs> primal_solution = boost::none,
             const boost::optional<RefConstVectorXs> dual_solution = boost::none,
             bool compute_largest_eigen_values = true, bool stat_record = false);

  bool initialized_;                      ///< a solve ran: its solution is the next warm start
  Scalar mu_prox;                         ///< proximal value, >= 0
  Scalar tau;                             ///< linear scaling of the penalty, in ]0, 1]
  Scalar rho;                             ///< penalty reached by the last solve (-1 before)
  Scalar rho_power;                       ///< exponent of the conditioning in the penalty
  Scalar rho_power_factor;                ///< exponent step of a penalty update
  Scalar ratio_primal_dual;               ///< feasibility ratio beyond which the penalty changes
  int max_it_largest_eigen_value_solver;  ///< iteration limit given to the estimator at construction
  PowerIterationAlgo power_iteration_algo;  ///< estimator of the operator's largest eigenvalue
  VectorXs x_;        ///< primal iterate (problem size)
  VectorXs y_;        ///< projection of x_ on the cones: the primal solution (problem size)
  VectorXs x_prev_;   ///< x_ of the previous iteration
  VectorXs y_prev_;   ///< y_ of the previous iteration
  VectorXs z_prev_;   ///< z_ of the previous iteration
  VectorXs z_;        ///< dual iterate: the dual solution (problem size)
  VectorXs s_;        ///< complementarity shift of z_
  VectorXs rhs_;      ///< work vector
  VectorXs primal_feasibility_vec_;  ///< x_ - y_ of the last iteration
  VectorXs dual_feasibility_vec_;    ///< dual feasibility vector of the last iteration
  int cholesky_update_count;         ///< damping updates of the operator made by the last solve
  SolverStats stats;                 ///< record of the last solve made with stat_record

 private:
  static Eigen::Index checkedSize(const int problem_dim) {
    if (problem_dim < 0) throw std::invalid_argument("problem_dim should be non-negative.");
    return problem_dim;
  }
};

typedef ADMMContactSolverTpl<double> ADMMContactSolver;

}  // namespace velkor

#include "velkor/algorithm/contact-solvers/admm-solver.hxx"
