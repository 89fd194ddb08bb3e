#pragma once
// What the iterative contact solvers share: the problem size, the iteration limit, the stopping tolerances,
// the residuals and iteration count of the last solve, and a timer around the last solve.

#include <stdexcept>

#include "ostrel/timings.hpp"

namespace velkor {

template <typename _Scalar>
struct ContactSolverBaseTpl {
  typedef _Scalar Scalar;

  explicit ContactSolverBaseTpl(const int problem_size)
      : problem_size(problem_size),
        max_it(1000),
        it(0),
        absolute_precision(Scalar(1e-6)),
        relative_precision(Scalar(1e-6)),
        absolute_residual(Scalar(-1)),
        relative_residual(Scalar(-1)),
        timer(false) {}

  int getProblemSize() const { return problem_size; }
  int getIterationCount() const { return it; }

  void setMaxIterations(const int max_it_) {
    if (!(max_it_ > 0)) throw std::invalid_argument("max_it should be greater than 0.");
    max_it = max_it_;
  }
  int getMaxIterations() const { return max_it; }

  void setAbsolutePrecision(const Scalar value) {
    if (!(value >= Scalar(0))) throw std::invalid_argument("absolute_precision should be positive.");
    absolute_precision = value;
  }
  Scalar getAbsolutePrecision() const { return absolute_precision; }

  void setRelativePrecision(const Scalar value) {
    if (!(value >= Scalar(0))) throw std::invalid_argument("relative_precision should be positive.");
    relative_precision = value;
  }
  Scalar getRelativePrecision() const { return relative_precision; }

  Scalar getAbsoluteConvergenceResidual() const { return absolute_residual; }
  Scalar getRelativeConvergenceResidual() const { return relative_residual; }

  ostrel::CPUTimes getCPUTimes() const { return timer.elapsed(); }

  int problem_size;           ///< number of unknowns (three per cone)
  int max_it;                 ///< iteration limit of a solve
  int it;                     ///< iteration count of the last solve, as each solver counts
  Scalar absolute_precision;  ///< absolute stopping tolerance
  Scalar relative_precision;  ///< relative stopping tolerance
  Scalar absolute_residual;   ///< absolute residual of the last solve (-1 before the first)
  Scalar relative_residual;   ///< relative residual of the last solve (-1 before the first)
  ostrel::Timer timer;        ///< measures the iterations of the last solve
};

}  // namespace velkor
