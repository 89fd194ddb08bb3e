/*
 * Solves constrained dynamics by eliminating the acceleration or velocity first: the constraint
 * forces come from the small dense system S = J M^-1 J^T + damping I, and the motion follows from
 * one more solve with M. The overloads taking q validate their arguments, refresh data at that
 * configuration and hand over to the overloads that use the M already stored there.
 * factoriseConstraintMatrix is the shared core; it leaves the factors of M and of S in data, where
 * the solves pick them up. getKKTContactDynamicMatrixInverse reads the same factors afterwards, so
 * it must follow a successful factorisation made with the same J.
 */
#pragma once

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "velkor/algorithm/cholesky.hpp"
#include "velkor/algorithm/compute-all-terms.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

// The test is for equality, so an argument that is too long is refused like one that is too short;
// the message is built only on failure.
inline void checkSize(Eigen::Index expected, Eigen::Index got, const char* hint) {
  if (expected != got) throw std::invalid_argument(argumentSizeMessage(expected, got, hint));
}

inline void checkDataFor(const Model& model, const Data& data) {
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");
}

/// x <- M^-1 x from the factorisation held in data (one column at a time for a matrix).
template <typename V>
void jointSpaceSolve(const Data& data, int nv, V&& x) {
  // M^-1 = U^-T D^-1 U^-1, so the three factors apply from right to left and their order cannot
  // change. x is overwritten at each step, which saves a temporary, and data must already hold the
  // factors of the current M.
  cholesky::internal::applyUinv(data, nv, x);
  x.array() *= data.Dinv.array();
  cholesky::internal::applyUtinv(data, nv, x);
}

/// Factorises M, then forms data.sDUiJt = D^-1/2 U^-1 J^T, data.JMinvJt = J M^-1 J^T + damping I and its
/// LL^T factor. Refuses a matrix that is not positive definite, and undamped rows whose pivot is below
/// sqrt(epsilon) of their diagonal entry (dependent rows give rounding-level pivots, not negative ones).
template <typename MatrixType>
void factoriseConstraintMatrix(const Model& model, Data& data, const Eigen::MatrixBase<MatrixType>& J,
                               double damping) {
  const int nv = model.nv;
  const Eigen::Index nc = J.rows();
  cholesky::decompose(model, data);
  // The assignment gives sDUiJt its nv x nc shape, one column per constraint row, before the
  // in-place steps below turn J^T into D^-1/2 U^-1 J^T.
  data.sDUiJt = J.transpose();
  for (Eigen::Index c = 0; c < nc; ++c) {
    auto column = data.sDUiJt.col(c);
    cholesky::internal::applyUinv(data, nv, column);
  }
  // Splitting D^-1 evenly between the two sides of the product is what lets S be formed from one
  // matrix and its own transpose. For nv = 1, M = 2 and J = 1 the entry is 1/sqrt(2), and its
  // square gives J M^-1 J^T = 0.5.
  for (int k = 0; k < nv; ++k) data.sDUiJt.row(k) /= std::sqrt(data.D[k]);
  data.JMinvJt.noalias() = data.sDUiJt.transpose() * data.sDUiJt;
  // Damping has to be added before the factorisation so that the solves see it; JMinvJt keeps it
  // too, and the pivot test below compares against that same diagonal.
  data.JMinvJt.diagonal().array() += damping;
  data.JMinvJt_cholesky.compute(data.JMinvJt);
  // Read the status now, because the refusal branch overwrites the factor and its status.
  const bool failed = data.JMinvJt_cholesky.info() != Eigen::Success;
  Eigen::Index dependent = -1;
  // A positive damping keeps the pivots away from zero by itself, so the relative test runs only
  // without it.
  if (!failed && damping == 0.) {
    const double tolerance = std::sqrt(std::numeric_limits<double>::epsilon());
    for (Eigen::Index k = 0; k < nc && dependent < 0; ++k) {
      const double pivot = data.JMinvJt_cholesky.matrixLLT()(k, k);
      // The squared pivot is what remains of the diagonal entry once the part explained by earlier
      // rows is removed. With two equal rows and a diagonal of 2, rounding may leave about 4e-16
      // instead of 0; that is below 1.5e-8 * 2, so row 1 is reported. Comparing with the row's own
      // diagonal makes the test independent of the row's scale.
      if (pivot * pivot <= tolerance * data.JMinvJt(k, k)) dependent = k;
    }
  }
  if (failed || dependent >= 0) {
    // Leave no factor that getKKTContactDynamicMatrixInverse could take for a valid one.
    data.JMinvJt_cholesky.compute(Eigen::MatrixXd(Eigen::MatrixXd::Constant(1, 1, -1.)));
    // The row number is known only when the pivot test found it; a factorisation that failed
    // outright leaves dependent at -1 and the message omits it.
    if (damping == 0.)
      throw std::invalid_argument(
          "The constraint rows are linearly dependent: J M^-1 J^T is singular and the damping is zero" +
          (dependent >= 0 ? " (row " + std::to_string(dependent) + ")" : std::string()) +
          ". Add a positive damping.");
    throw std::invalid_argument("J M^-1 J^T + damping I is not positive definite: the damping should be positive.");
  }
}

}  // namespace internal

// Computes the unconstrained acceleration a0 = M^-1 (tau - nle), solves S lambda = -(J a0 +
// gamma), then adds M^-1 J^T lambda to a0. With M = 2, J = 1, tau - nle = 6, gamma = 1 and no
// damping: a0 = 3, S = 0.5, lambda = -8 and ddq = -4 + 3 = -1, so J ddq + gamma = 0.
template <typename Scalar, int Options, template <typename, int> class JC, typename TangentVectorType,
          typename ConstraintMatrixType, typename DriftVectorType>
const typename DataTpl<Scalar, Options, JC>::VectorXs& forwardDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<TangentVectorType>& tau, const Eigen::MatrixBase<ConstraintMatrixType>& J,
    const Eigen::MatrixBase<DriftVectorType>& gamma, const Scalar damping) {
  internal::checkSize(model.nv, tau.size(), "tau.size() is different from model.nv");
  internal::checkSize(model.nv, J.cols(), "J.cols() is different from model.nv");
  internal::checkSize(gamma.size(), J.rows(), "J.rows() is different from gamma.size()");
  internal::checkDataFor(model, data);
  // Written as a negated comparison so that NaN is refused as well.
  if (!(damping >= Scalar(0))) throw std::invalid_argument("damping should be non-negative.");
  const int nv = model.nv;
  // Throws before lambda_c and ddq are touched, so after a refusal these still hold their earlier
  // values.
  internal::factoriseConstraintMatrix(model, data, J, damping);
  data.torque_residual = tau - data.nle;
  // From here on torque_residual holds the unconstrained acceleration, no longer a torque; the
  // last addition to ddq relies on that.
  internal::jointSpaceSolve(data, nv, data.torque_residual);
  data.lambda_c.noalias() = -J * data.torque_residual;
  data.lambda_c -= gamma;
  data.JMinvJt_cholesky.solveInPlace(data.lambda_c);
  data.ddq.noalias() = J.transpose() * data.lambda_c;
  internal::jointSpaceSolve(data, nv, data.ddq);
  data.ddq += data.torque_residual;
  return data.ddq;
}

// Refreshes M and nle at (q, v), then delegates; the delegate repeats the shared checks.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ConstraintMatrixType,
          typename DriftVectorType>
const typename DataTpl<Scalar, Options, JC>::VectorXs& forwardDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau, const Eigen::MatrixBase<ConstraintMatrixType>& J,
    const Eigen::MatrixBase<DriftVectorType>& gamma, const Scalar damping) {
  internal::checkSize(model.nq, q.size(), "q.size() is different from model.nq");
  internal::checkSize(model.nv, v.size(), "v.size() is different from model.nv");
  // The remaining arguments are checked before computeAllTerms writes data, not after.
  internal::checkSize(model.nv, tau.size(), "tau.size() is different from model.nv");
  internal::checkSize(model.nv, J.cols(), "J.cols() is different from model.nv");
  internal::checkSize(gamma.size(), J.rows(), "J.rows() is different from gamma.size()");
  internal::checkDataFor(model, data);
  if (!(damping >= Scalar(0))) throw std::invalid_argument("damping should be non-negative.");
  computeAllTerms(model, data, q, v);
  return forwardDynamics(model, data, tau, J, gamma, damping);
}

// Substituting dq_after = v_before + M^-1 J^T impulse into the impact law gives S impulse = -(1 +
// r) J v_before. With M = 2, J = 1, v_before = 3, r = 0.5 and no damping: the right side is -4.5,
// S = 0.5, the impulse is -9 and dq_after = -4.5 + 3 = -1.5, which is -r times the incoming
// velocity.
template <typename Scalar, int Options, template <typename, int> class JC, typename TangentVectorType,
          typename ConstraintMatrixType>
const typename DataTpl<Scalar, Options, JC>::VectorXs& impulseDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<TangentVectorType>& v_before, const Eigen::MatrixBase<ConstraintMatrixType>& J,
    const Scalar r_coeff, const Scalar damping) {
  internal::checkSize(model.nv, v_before.size(), "v_before.size() is different from model.nv");
  internal::checkSize(model.nv, J.cols(), "J.cols() is different from model.nv");
  internal::checkDataFor(model, data);
  if (!(damping >= Scalar(0))) throw std::invalid_argument("damping should be non-negative.");
  const int nv = model.nv;
  internal::factoriseConstraintMatrix(model, data, J, damping);
  const Scalar factor = -Scalar(1) - r_coeff;
  data.impulse_c.noalias() = factor * (J * v_before);
  data.JMinvJt_cholesky.solveInPlace(data.impulse_c);
  data.dq_after.noalias() = J.transpose() * data.impulse_c;
  internal::jointSpaceSolve(data, nv, data.dq_after);
  // v_before is read again after dq_after has been written, so it must not refer to data.dq_after.
  data.dq_after += v_before;
  return data.dq_after;
}

template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename TangentVectorType, typename ConstraintMatrixType>
const typename DataTpl<Scalar, Options, JC>::VectorXs& impulseDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v_before,
    const Eigen::MatrixBase<ConstraintMatrixType>& J, const Scalar r_coeff, const Scalar damping) {
  internal::checkSize(model.nq, q.size(), "q.size() is different from model.nq");
  internal::checkSize(model.nv, v_before.size(), "v_before.size() is different from model.nv");
  internal::checkSize(model.nv, J.cols(), "J.cols() is different from model.nv");
  internal::checkDataFor(model, data);
  if (!(damping >= Scalar(0))) throw std::invalid_argument("damping should be non-negative.");
  // Only M is refreshed, since the impact equations contain no nle term.
  crbaWorldConvention(model, data, q);
  return impulseDynamics(model, data, v_before, J, r_coeff, damping);
}

// Block inversion of K through S, using the output matrix itself as workspace. With M = 2, J = 1
// and no damping, S = 0.5 and the result is [[0, 1], [1, -2]].
template <typename Scalar, int Options, template <typename, int> class JC, typename ConstraintMatrixType,
          typename KKTMatrixType>
void getKKTContactDynamicMatrixInverse(const ModelTpl<Scalar, Options, JC>& model,
                                       const DataTpl<Scalar, Options, JC>& data,
                                       const Eigen::MatrixBase<ConstraintMatrixType>& J,
                                       const Eigen::MatrixBase<KKTMatrixType>& KKTMatrix_inv_) {
  // The const reference lets callers pass a block expression as output; the cast gives back write
  // access to it.
  KKTMatrixType& KKTMatrix_inv = const_cast<KKTMatrixType&>(KKTMatrix_inv_.derived());
  const int nv = model.nv;
  // The constraint count comes from the stored factorisation, and J is then measured against it.
  // Only its shape can be compared: its values must also be those factorised, because S^-1 comes
  // from data while J M^-1 is computed from the argument.
  const Eigen::Index nc = data.JMinvJt.cols();
  internal::checkSize(nc + nv, KKTMatrix_inv.cols(), "KKTMatrix_inv.cols() is different from data.JMinvJt.cols() + model.nv");
  internal::checkSize(data.JMinvJt.rows() + nv, KKTMatrix_inv.rows(),
                      "KKTMatrix_inv.rows() is different from data.JMinvJt.rows() + model.nv");
  internal::checkSize(nv, J.cols(), "J.cols() is different from model.nv");
  internal::checkSize(nc, J.rows(), "J.rows() is different from data.JMinvJt.rows()");
  internal::checkDataFor(model, data);
  cholesky::internal::checkModelData(model, data);
  cholesky::internal::checkFactorised(data);
  // The status test matters even when the sizes agree: a refused factorisation leaves a failed 1 x
  // 1 factor, whose size matches a single constraint row.
  if (data.JMinvJt_cholesky.info() != Eigen::Success || data.JMinvJt_cholesky.rows() != nc ||
      data.JMinvJt.rows() != nc)
    throw std::runtime_error(
        "data holds no factorisation of J M^-1 J^T: run forwardDynamics or impulseDynamics with this constraint "
        "Jacobian first.");

  auto TL = KKTMatrix_inv.topLeftCorner(nv, nv);
  auto TR = KKTMatrix_inv.topRightCorner(nv, nc);
  auto BL = KKTMatrix_inv.bottomLeftCorner(nc, nv);
  auto BR = KKTMatrix_inv.bottomRightCorner(nc, nc);
  BR.setIdentity();
  BR *= -1.;
  data.JMinvJt_cholesky.solveInPlace(BR);  // -S^-1
  TL.setIdentity();
  for (int c = 0; c < nv; ++c) {
    auto column = TL.col(c);
    internal::jointSpaceSolve(data, nv, column);  // M^-1
  }
  // Must run while TL still holds plain M^-1, before the correction is subtracted from it.
  BL.noalias() = J * TL;                     // J M^-1
  // BL^T equals M^-1 J^T because M^-1 is symmetric, and the minus sign cancels the one carried by
  // BR.
  TR.noalias() = -(BL.transpose() * BR);     // M^-1 J^T S^-1
  TL.noalias() -= TR * BL;                   // M^-1 - M^-1 J^T S^-1 J M^-1
  // Comes last because the update of TL still needs J M^-1 in BL.
  BL = TR.transpose();                       // S^-1 J M^-1
}

// Output sizes are checked against J here, before data is written, as JMinvJt may still have the
// shape of an earlier constraint set.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          typename ConstraintMatrixType, typename KKTMatrixType>
void computeKKTContactDynamicMatrixInverse(const ModelTpl<Scalar, Options, JC>& model,
                                           DataTpl<Scalar, Options, JC>& data,
                                           const Eigen::MatrixBase<ConfigVectorType>& q,
                                           const Eigen::MatrixBase<ConstraintMatrixType>& J,
                                           const Eigen::MatrixBase<KKTMatrixType>& KKTMatrix_inv,
                                           const Scalar& damping) {
  internal::checkSize(model.nq, q.size(), "q.size() is different from model.nq");
  internal::checkSize(model.nv, J.cols(), "J.cols() is different from model.nv");
  internal::checkSize(J.rows() + model.nv, KKTMatrix_inv.cols(),
                      "KKTMatrix_inv.cols() is different from J.rows() + model.nv");
  internal::checkSize(J.rows() + model.nv, KKTMatrix_inv.rows(),
                      "KKTMatrix_inv.rows() is different from J.rows() + model.nv");
  internal::checkDataFor(model, data);
  if (!(damping >= Scalar(0))) throw std::invalid_argument("damping should be non-negative.");
  crbaWorldConvention(model, data, q);
  internal::factoriseConstraintMatrix(model, data, J, damping);
  getKKTContactDynamicMatrixInverse(model, data, J, KKTMatrix_inv);
}

}  // namespace velkor
