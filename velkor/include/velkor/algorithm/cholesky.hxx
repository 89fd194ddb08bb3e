/*
 * Factorises the joint-space inertia in data.M and applies the result to vectors and matrices in
 * place. decompose reads the upper triangle of data.M and writes U, D and Dinv into data; the
 * functions after it take those factors as const and write only to their argument. The caller must
 * therefore fill data.M and run decompose first, and again whenever M changes. Solving and
 * inverting share one scheme, U^-1, then 1/D, then U^-T, and both refuse to start unless Dinv
 * shows a completed factorisation.
 */
#pragma once
// The factorisation runs from the last row up: each row k, once final, is eliminated from the rows of the
// joints that support it, which are the only rows it couples with. The row tables of Data give those rows
// (supports_fromRow) and the extent of each row's subtree (nvSubtree_fromRow); every loop is bounded by nv
// as well, so that tables of another model cannot lead outside the matrices.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "velkor/macros.hpp"

namespace velkor {
namespace cholesky {
namespace internal {

// The throwing helpers stay out of line and are marked cold, so that building a message costs the
// numeric callers no more than an untaken branch.
[[noreturn]] __attribute__((noinline, cold)) inline void throwDataMismatch(const char* what) {
  throw std::invalid_argument(std::string("The Data does not fit the Model: ") + what + ".");
}
[[noreturn]] __attribute__((noinline, cold)) inline void throwNotFactorised() {
  throw std::runtime_error(
      "The factorisation of the joint-space inertia matrix is not available in data: run decompose on it (after "
      "the inertia matrix was computed) first.");
}
[[noreturn]] __attribute__((noinline, cold)) inline void throwNotPositive(int row, double pivot) {
  std::ostringstream ss;
  ss << "The joint-space inertia matrix is not positive definite: the pivot of row " << row << " is " << pivot
     << ".";
  throw std::invalid_argument(ss.str());
}

/// Mimic joints couple rows outside the tree pattern, and their row tables count extended rows.
template <typename Model, typename Data>
inline void checkModelData(const Model& model, const Data& data) {
  if (!model.mimicking_joints.empty())
    throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
  const Eigen::Index nv = model.nv;
  if (data.U.rows() != nv || data.U.cols() != nv || data.D.size() != nv || data.Dinv.size() != nv ||
      data.M.rows() != nv || data.M.cols() != nv)
    throwDataMismatch("its factorisation members are not sized by model.nv");
  if (Eigen::Index(data.nvSubtree_fromRow.size()) < nv || Eigen::Index(data.parents_fromRow.size()) < nv)
    throwDataMismatch("its row tables do not cover model.nv rows");
}

template <typename Data>
inline void checkFactorised(const Data& data) {
  // decompose leaves 1/D > 0 in every entry, or zeros when it failed; a fresh Data has zeros.
  for (Eigen::Index k = 0; k < data.Dinv.size(); ++k)
    if (!(data.Dinv[k] > 0) || !std::isfinite(data.Dinv[k])) throwNotFactorised();
}

/// Index one past the last column of row k's subtree, bounded by nv.
template <typename Data>
inline int rowEnd(const Data& data, int k, int nv) {
  // A subtree occupies consecutive rows starting at k, so one segment covers every non-zero of row
  // k right of the diagonal. With k = 2, a subtree of 3 and nv = 6 the end is 5; an entry below 1
  // counts as 1, the row alone.
  return std::min(k + std::max(data.nvSubtree_fromRow[std::size_t(k)], 1), nv);
}

// Back substitution for U x = v: row k needs the finished entries below it, hence the upward
// order. The last row has only its unit diagonal, so the loop starts at nv - 2.
template <typename Data, typename V>
inline void applyUinv(const Data& data, int nv, V& v) {
  for (int k = nv - 2; k >= 0; --k) {
    const int end = rowEnd(data, k, nv);
    if (end > k + 1) v[k] -= data.U.row(k).segment(k + 1, end - k - 1).dot(v.segment(k + 1, end - k - 1));
  }
}
// Forward substitution for U^T x = v, by columns: v[k] is final when the loop reaches it, and its
// share is then removed from the rows of its subtree. Running upward would spread values that are
// not final yet.
template <typename Data, typename V>
inline void applyUtinv(const Data& data, int nv, V& v) {
  for (int k = 0; k < nv - 1; ++k) {
    const int end = rowEnd(data, k, nv);
    if (end > k + 1) v.segment(k + 1, end - k - 1) -= v[k] * data.U.row(k).segment(k + 1, end - k - 1).transpose();
  }
}

// Solves M x = e_col for rows 0 to col only. Rows after col are zeroed and not touched again. With
// M = [3 1; 1 2], U(0, 1) = 0.5 and Dinv = (0.4, 0.5), column 1 goes from (-0.5, 1) to (-0.2, 0.5)
// and ends as (-0.2, 0.6).
template <typename Data, typename X>
inline void minvColumn(const Data& data, int nv, int col, X& x) {
  x[col] = 1;
  for (int k = col + 1; k < nv; ++k) x[k] = 0;
  for (int k = std::min(nv - 2, col - 1); k >= 0; --k) {
    // Clipped at col as well as at the subtree: with k = 0, a row end of 5 and col = 2, t is 2
    // rather than 4.
    const int t = std::min(rowEnd(data, k, nv) - 1 - k, col - k);
    typename Data::Scalar sum = 0;
    for (int j = 1; j <= t; ++j) sum += data.U(k, k + j) * x[k + j];
    // The right-hand side is zero above col, so the old x[k] is not read and x may arrive
    // uninitialised. Rows that do not support col come out as zero here.
    x[k] = -sum;
  }
  for (int k = 0; k <= col; ++k) x[k] *= data.Dinv[k];
  // This sweep carries values from shared ancestors to rows on other branches, which is why M^-1
  // is not limited to the zero pattern of U.
  for (int k = 0; k <= col; ++k) {
    const int t = std::min(rowEnd(data, k, nv) - 1 - k, col - k);
    for (int j = 1; j <= t; ++j) x[k + j] -= data.U(k, k + j) * x[k];
  }
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& decompose(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  internal::checkModelData(model, data);
  const int nv = model.nv;
  auto& U = data.U;
  auto& D = data.D;
  auto& tmp = data.workVector;
  if (tmp.size() < nv || Eigen::Index(data.supports_fromRow.size()) < nv)
    internal::throwDataMismatch("its row tables do not cover model.nv rows");
  // Run before each throw below, since by then U and D may be partly overwritten. The zeros in
  // Dinv make checkFactorised reject the data afterwards.
  auto fail = [&]() {
    U.setIdentity();
    D.setZero();
    data.Dinv.setZero();
  };
  // The entries of M that the tree can make non-zero: each row against the rows that support it.
  U.setIdentity();
  // With rows 1 and 2 both hanging from row 0, the supports are {0, 1} and {0, 2}; U(1, 2) is then
  // never filled and stays zero.
  for (int k = 0; k < nv; ++k) {
    const std::vector<int>& support = data.supports_fromRow[std::size_t(k)];
    if (support.empty() || support.back() != k) {
      fail();
      internal::throwDataMismatch("its row table supports_fromRow is not that of a tree");
    }
    D[k] = data.M(k, k);
    for (std::size_t p = 0; p + 1 < support.size(); ++p) {
      const int i = support[p];
      // Keeps every write strictly above the diagonal.
      if (i < 0 || i >= k) {
        fail();
        internal::throwDataMismatch("its row table supports_fromRow is not that of a tree");
      }
      U(i, k) = data.M(i, k);
    }
  }
  // Row k, final once the rows below it are eliminated, is eliminated from the rows that support it: their
  // supports are the leading parts of k's.
  for (int k = nv - 1; k >= 0; --k) {
    const Scalar d = D[k];
    // Written as a negation so that a NaN pivot fails too; infinity needs the second test.
    if (!(d > 0) || !std::isfinite(d)) {
      fail();
      internal::throwNotPositive(k, double(d));
    }
    const Scalar dinv = Scalar(1) / d;
    data.Dinv[k] = dinv;
    const std::vector<int>& support = data.supports_fromRow[std::size_t(k)];
    const int m = int(support.size()) - 1;
    // Keeps the unscaled column k in a compact buffer, as the updates need these values while U(i,
    // k) is being replaced by the scaled ones.
    for (int p = 0; p < m; ++p) tmp[p] = U(support[std::size_t(p)], k);
    for (int p = m - 1; p >= 0; --p) {
      const int i = support[std::size_t(p)];
      const Scalar a = tmp[p] * dinv;
      // For M = [3 1; 1 2], k = 1 gives d = 2 and a = 0.5, so D[0] drops from 3 to 2.5 and U(0, 1)
      // becomes 0.5.
      D[i] -= a * tmp[p];
      auto Ui = U.col(i);
      for (int r = 0; r < p; ++r) Ui[support[std::size_t(r)]] -= a * tmp[r];
      U(i, k) = a;
    }
  }
  return U;
}

// Runs downward because row k reads entries after it, which must still hold their input values.
// Like the next three functions it does not call checkFactorised; after a failed decompose U is
// the identity and v comes back unchanged.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
VectorLike& Uv(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
               const DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<VectorLike>& v_) {
  internal::checkModelData(model, data);
  // Outputs arrive as const MatrixBase references, the usual Eigen way to let temporaries such as
  // blocks bind; the cast restores write access.
  VectorLike& v = const_cast<VectorLike&>(v_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "v.size() is different from model.nv");
  const int nv = model.nv;
  for (int k = 0; k < nv - 1; ++k) {
    const int end = internal::rowEnd(data, k, nv);
    if (end > k + 1) v[k] += data.U.row(k).segment(k + 1, end - k - 1).dot(v.segment(k + 1, end - k - 1));
  }
  return v;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
VectorLike& Utv(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                const DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<VectorLike>& v_) {
  internal::checkModelData(model, data);
  VectorLike& v = const_cast<VectorLike&>(v_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "v.size() is different from model.nv");
  const int nv = model.nv;
  // The reverse order of Uv: v[k] must be spread to later rows before earlier rows add to it.
  for (int k = nv - 2; k >= 0; --k) {
    const int end = internal::rowEnd(data, k, nv);
    if (end > k + 1) v.segment(k + 1, end - k - 1) += v[k] * data.U.row(k).segment(k + 1, end - k - 1).transpose();
  }
  return v;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
VectorLike& Uiv(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                const DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<VectorLike>& v_) {
  internal::checkModelData(model, data);
  VectorLike& v = const_cast<VectorLike&>(v_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "v.size() is different from model.nv");
  internal::applyUinv(data, model.nv, v);
  return v;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
VectorLike& Utiv(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                 const DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<VectorLike>& v_) {
  internal::checkModelData(model, data);
  VectorLike& v = const_cast<VectorLike&>(v_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "v.size() is different from model.nv");
  internal::applyUtinv(data, model.nv, v);
  return v;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
VectorLike& solve(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                  const DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<VectorLike>& y_) {
  internal::checkModelData(model, data);
  VectorLike& y = const_cast<VectorLike&>(y_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(y.size(), model.nv, "v.size() is different from model.nv");
  // Checked before the first write, so y is intact when this throws.
  internal::checkFactorised(data);
  // The order follows from M^-1 = U^-T D^-1 U^-1. For M = [3 1; 1 2] and y = (4, 3) the steps give
  // (2.5, 3), (1, 1.5) and (1, 1).
  internal::applyUinv(data, model.nv, y);
  y.array() *= data.Dinv.array();
  internal::applyUtinv(data, model.nv, y);
  return y;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
void computeMinvColumn(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       const DataTpl<Scalar, Options, JointCollectionTpl>& data, int col,
                       const Eigen::MatrixBase<VectorLike>& x_) {
  VectorLike& x = const_cast<VectorLike&>(x_.derived());
  internal::checkModelData(model, data);
  VELKOR_CHECK_INPUT_ARGUMENT(col < model.nv && col >= 0);
  VELKOR_CHECK_ARGUMENT_SIZE(x.size(), model.nv, "v.size() is different from model.nv");
  internal::checkFactorised(data);
  internal::minvColumn(data, model.nv, col, x);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename MatrixLike>
MatrixLike& computeMinv(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                        const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                        const Eigen::MatrixBase<MatrixLike>& Minv_) {
  internal::checkModelData(model, data);
  MatrixLike& Minv = const_cast<MatrixLike&>(Minv_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(Minv.rows(), model.nv, "Minv.rows() is different from model.nv");
  VELKOR_CHECK_ARGUMENT_SIZE(Minv.cols(), model.nv, "Minv.cols() is different from model.nv");
  internal::checkFactorised(data);
  const int nv = model.nv;
  for (int col = 0; col < nv; ++col) {
    // A named column view, since minvColumn takes a non-const reference; writes go straight into
    // Minv.
    auto x = Minv.col(col);
    internal::minvColumn(data, nv, col, x);
  }
  // Replaces the zeros left below the diagonal with the computed upper part, which makes the
  // symmetry exact rather than subject to rounding.
  for (int i = 0; i < nv; ++i)
    for (int j = i + 1; j < nv; ++j) Minv(j, i) = Minv(i, j);
  return Minv;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::RowMatrixXs& computeMinv(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  // Writing into data.Minv while reading data is sound because the kernel reads only U, Dinv and
  // the row tables. data.Minv must already be nv x nv, as nothing here resizes it.
  return computeMinv(model, data, data.Minv);
}

}  // namespace cholesky
}  // namespace velkor
