#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace velkor {

namespace internal {

/// Rows r..r+2 of a dense G times x.
template <typename Derived, typename VectorLike>
Eigen::Matrix<typename Derived::Scalar, 3, 1> pgsRowBlockTimes(const Eigen::MatrixBase<Derived>& G, const Eigen::Index r,
                                                              const VectorLike& x) {
  return G.template middleRows<3>(r) * x;
}
/// Rows r..r+2 of a column-major sparse G times x: the stored entries of those rows, column by column.
template <typename Derived, typename VectorLike>
Eigen::Matrix<typename Derived::Scalar, 3, 1> pgsRowBlockTimes(const Eigen::SparseMatrixBase<Derived>& G_,
                                                              const Eigen::Index r, const VectorLike& x) {
  const Derived& G = G_.derived();
  Eigen::Matrix<typename Derived::Scalar, 3, 1> w = Eigen::Matrix<typename Derived::Scalar, 3, 1>::Zero();
  for (Eigen::Index c = 0; c < G.outerSize(); ++c)
    for (typename Derived::InnerIterator it(G, c); it; ++it) {
      if (it.row() < r) continue;
      if (it.row() > r + 2) break;
      w[it.row() - r] += it.value() * x[c];
    }
  return w;
}
template <typename Derived>
typename Derived::Scalar pgsCoeff(const Eigen::MatrixBase<Derived>& G, const Eigen::Index i, const Eigen::Index j) {
  return G(i, j);
}
/// An entry that is not stored reads as 0.
template <typename Derived>
typename Derived::Scalar pgsCoeff(const Eigen::SparseMatrixBase<Derived>& G, const Eigen::Index i,
                                  const Eigen::Index j) {
  return G.derived().coeff(i, j);
}

}  // namespace internal

template <typename _Scalar>
template <typename MatrixLike, typename VectorLike, typename ConeAllocator, typename VectorLikeOut>
bool PGSContactSolverTpl<_Scalar>::solve(const MatrixLike& G, const Eigen::MatrixBase<VectorLike>& g,
                                         const std::vector<CoulombFrictionConeTpl<Scalar>, ConeAllocator>& cones,
                                         const Eigen::DenseBase<VectorLikeOut>& x_sol_, const Scalar over_relax) {
  using internal::pgsCoeff;
  VectorLikeOut& x_sol = const_cast<VectorLikeOut&>(x_sol_.derived());
  const Eigen::Index n = this->problem_size;
  if (!(over_relax > Scalar(0) && over_relax < Scalar(2)))
    throw std::invalid_argument("over_relax should lie in ]0,2[.");
  VELKOR_CHECK_ARGUMENT_SIZE(g.size(), n, "g.size() is different from this->getProblemSize()");
  VELKOR_CHECK_ARGUMENT_SIZE(G.rows(), n, "G.rows() is different from this->getProblemSize()");
  VELKOR_CHECK_ARGUMENT_SIZE(G.cols(), n, "G.cols() is different from this->getProblemSize()");
  VELKOR_CHECK_ARGUMENT_SIZE(x_sol.size(), n, "x_sol.size() is different from this->getProblemSize()");
  const Eigen::Index nc = Eigen::Index(cones.size());
  if (3 * nc > n)
    throw std::invalid_argument("The cones need " + std::to_string(3 * nc) + " entries, more than the problem size " +
                                std::to_string(n) + ".");
  // Every step divides by the diagonal entries of its cone's rows.
  for (Eigen::Index k = 0; k < 3 * nc; ++k) {
    if (!(pgsCoeff(G, k, k) > Scalar(0)))
      throw std::invalid_argument("G(" + std::to_string(k) + "," + std::to_string(k) +
                                  ") is not positive: the projected Gauss-Seidel steps divide by the diagonal of G.");
  }

  this->timer.start();
  x = x_sol;
  Scalar prev_norm = infinityNorm(x);
  int k = 0;
  bool converged = false;
  Scalar compl_ = 0, dual = 0, rel = 0;
  for (;;) {
    x_previous = x;
    compl_ = Scalar(0);
    dual = Scalar(0);
    for (Eigen::Index j = 0; j < nc; ++j) {
      const Eigen::Index r = 3 * j;
      const Scalar mu = cones[std::size_t(j)].mu;
      Vector3 w = internal::pgsRowBlockTimes(G, r, x);
      w += g.template segment<3>(r);

      const Scalar fz_old = x[r + 2];
      Scalar fz = fz_old - (over_relax / pgsCoeff(G, r + 2, r + 2)) * w[2];
      if (fz < Scalar(0)) fz = Scalar(0);  // a NaN stays, and fails the tests below
      x[r + 2] = fz;

      Eigen::Matrix<Scalar, 2, 1> wt = w.template head<2>();
      wt[0] += pgsCoeff(G, r, r + 2) * (fz - fz_old);
      wt[1] += pgsCoeff(G, r + 1, r + 2) * (fz - fz_old);
      const Eigen::Matrix<Scalar, 2, 1> ft_old = x.template segment<2>(r);
      const Scalar diag_t = std::min(pgsCoeff(G, r, r), pgsCoeff(G, r + 1, r + 1));
      Eigen::Matrix<Scalar, 2, 1> ft = ft_old - (over_relax / diag_t) * wt;
      const Scalar ft_norm = ft.norm();
      if (ft_norm > mu * fz) ft *= (mu * fz) / ft_norm;
      x.template segment<2>(r) = ft;

      // The residuals are measured on the change of the contact's velocity that its whole step caused, normal
      // and tangential parts together: a sweep that still moves some force (a frictionless contact moves only
      // its normal one) is not converged, and a sweep that moves none is at the fixed point of the sweeps.
      const Vector3 df(ft[0] - ft_old[0], ft[1] - ft_old[1], fz - fz_old);
      Vector3 u;
      for (int a = 0; a < 3; ++a)
        u[a] = pgsCoeff(G, r + a, r) * df[0] + pgsCoeff(G, r + a, r + 1) * df[1] + pgsCoeff(G, r + a, r + 2) * df[2];
      const Vector3 uc = u + cones[std::size_t(j)].computeNormalCorrection(u);
      const Vector3 f(ft[0], ft[1], fz);
      const Scalar c = std::abs(f.dot(uc));
      internal::updateMaxKeepingNaN(compl_, c);
      const Scalar d = (cones[std::size_t(j)].dual().project(uc) - uc).norm();
      internal::updateMaxKeepingNaN(dual, d);
    }
    rel = infinityNorm(x - x_previous);
    const Scalar norm = infinityNorm(x);
    if (dual <= this->absolute_precision && compl_ <= this->absolute_precision) {
      converged = true;
      break;
    }
    if (rel <= this->relative_precision * std::max(prev_norm, norm)) {
      converged = true;
      break;
    }
    prev_norm = norm;
    ++k;
    if (k >= this->max_it) break;
  }
  this->timer.stop();
  this->absolute_residual = dual;
  internal::updateMaxKeepingNaN(this->absolute_residual, compl_);
  this->relative_residual = rel;
  this->it = k;
  x_sol = x;
  return converged;
}

}  // namespace velkor
