#pragma once
// What crba leaves of the joint-space inertia, for a caller that wants the whole matrix without clearing all
// of it first. Above the diagonal crba assigns the rows of each joint against the columns of its subtree and
// nothing else (whole diagonal blocks included): row i holds entries in the columns [i, i +
// nvSubtree_fromRow[i]) and zeros beyond, so that column c holds them in the rows of the joints that support
// its own. A mirror of the upper triangle then overwrites every entry below the diagonal.

#include <algorithm>
#include <cstddef>

namespace velkor {
namespace internal {

/// Clears the entries above the diagonal of data.M that crba leaves: in each column, the rows above the run
/// of supporting rows that ends on the diagonal. A sweep over the columns finds those runs (column c goes on
/// with the run of column c - 1 when row c - 1 reaches column c, and starts its own otherwise), so that each
/// column is one contiguous clearing: the gaps between the supports' rows, and in a tree the few rows of
/// supports above its first gap, which crba writes after. A model with mimic joints needs nothing: crba
/// clears the whole matrix itself, since it adds their couplings onto blocks that its backward pass does not
/// assign. A Data whose row table does not fit the model (which the callers refuse before) is cleared whole.
template <typename Model, typename Data>
void clearCrbaGaps(const Model& model, Data& data) {
  if (!model.mimicking_joints.empty()) return;
  auto& M = data.M;
  const std::ptrdiff_t n = M.rows();
  if (data.nvSubtree_fromRow.size() != std::size_t(model.nv) || n != model.nv || M.cols() != n) {
    M.setZero();
    return;
  }
  const int* const spans = data.nvSubtree_fromRow.data();
  auto* const m = M.data();
  std::ptrdiff_t start = 0;  // the first row of the run that reaches the diagonal
  for (std::ptrdiff_t c = 1; c < n; ++c) {
    if (spans[c - 1] <= 1) start = c;
    std::fill_n(m + c * n, start, typename Data::Scalar(0));
  }
}

}  // namespace internal
}  // namespace velkor
