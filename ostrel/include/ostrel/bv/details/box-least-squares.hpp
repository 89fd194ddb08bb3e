#pragma once
// Least squares over a box of parameters, the one distance kernel of the rectangle-swept volumes.

#include <Eigen/Dense>
#include <limits>

#include "ostrel/math/types.hpp"

namespace ostrel {
namespace details {

/// min over lo <= x <= hi of |A x - b|^2, and a minimiser in x. The objective is convex, so its minimum lies
/// in the relative interior of one face of the box of parameters, where it is the unconstrained minimiser of
/// the objective restricted to that face: every face (each parameter free, at its lower or at its upper
/// bound) is tried and the best feasible candidate kept. Faces on which the restriction is not strictly
/// convex are skipped: their minimum is also reached on their boundary, a smaller face.
template <int N>
Scalar boxLeastSquares(const Eigen::Matrix<Scalar, 3, N>& A, const Vec3s& b, const Eigen::Matrix<Scalar, N, 1>& lo,
                       const Eigen::Matrix<Scalar, N, 1>& hi, Eigen::Matrix<Scalar, N, 1>& x) {
  typedef Eigen::Matrix<Scalar, N, 1> VecN;
  typedef Eigen::Matrix<Scalar, N, N> MatN;
  const MatN H = A.transpose() * A;
  const VecN g = A.transpose() * b;
  const Scalar scale = std::max(H.diagonal().maxCoeff(), Scalar(1));
  int faces = 1;
  for (int k = 0; k < N; ++k) faces *= 3;
  Scalar best = std::numeric_limits<Scalar>::infinity();
  for (int face = 0; face < faces; ++face) {
    VecN candidate;
    int free_idx[N], nfree = 0;
    for (int k = 0, code = face; k < N; ++k, code /= 3) {
      const int kind = code % 3;  // 0 free, 1 lower bound, 2 upper bound
      if (kind == 0) {
        free_idx[nfree++] = k;
      } else {
        candidate[k] = kind == 1 ? lo[k] : hi[k];
      }
    }
    if (nfree > 0) {
      // Normal equations of the free parameters with the fixed ones moved to the right-hand side.
      Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, 0, N, N> Hf(nfree, nfree);
      Eigen::Matrix<Scalar, Eigen::Dynamic, 1, 0, N, 1> rhs(nfree);
      for (int i = 0; i < nfree; ++i) {
        rhs[i] = g[free_idx[i]];
        for (int k = 0; k < N; ++k) {
          bool fixed = true;
          for (int j = 0; j < nfree; ++j) fixed &= (free_idx[j] != k);
          if (fixed) rhs[i] -= H(free_idx[i], k) * candidate[k];
        }
        for (int j = 0; j < nfree; ++j) Hf(i, j) = H(free_idx[i], free_idx[j]);
      }
      const Scalar det = Hf.determinant();
      if (!(std::abs(det) > 1e-12 * std::pow(scale, nfree))) continue;
      const auto sol = Hf.ldlt().solve(rhs).eval();
      bool feasible = true;
      for (int i = 0; i < nfree; ++i) {
        const int k = free_idx[i];
        candidate[k] = sol[i];
        feasible &= (sol[i] >= lo[k] && sol[i] <= hi[k]);
      }
      if (!feasible) continue;
    }
    const Scalar value = (A * candidate - b).squaredNorm();
    if (value < best) best = value, x = candidate;
  }
  return best;
}

}  // namespace details
}  // namespace ostrel
