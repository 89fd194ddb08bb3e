#pragma once
// What crba leaves of the joint-space inertia, for a caller that wants the whole matrix. Above the diagonal crba
// assigns the rows of each joint against the columns of its subtree and nothing else (whole diagonal blocks
// included): row r holds entries in the columns [r, r + nvSubtree_fromRow[r]), so that column c holds them in
// the rows of the joints that support its own (the run of rows that ends on the diagonal, and above it the rows
// of c's further ancestors, found through parents_fromRow), and below the diagonal, mirrored, in the rows [c, c +
// nvSubtree_fromRow[c]). Every other entry of the whole matrix is zero. In a model of many small subtrees (free
// bodies, a tree) those are most of the matrix; they stay zero from one call to the next, so that the pass reads
// them and writes only what holds something else, and the new copy of the matrix is cleared whole and given the
// entries of the subtrees only: the pass then costs about what it must write.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/extras/mirror-triangle.hpp"

namespace velkor {
namespace internal {

/// Whether any of the `count` doubles at p has a bit set (-0 and NaN included).
inline bool anyBitSet(const double* p, std::ptrdiff_t count) {
  std::uint64_t any = 0;
  for (std::ptrdiff_t k = 0; k < count; ++k) {
    std::uint64_t bits;
    std::memcpy(&bits, p + k, sizeof bits);
    any |= bits;
  }
  return any != 0;
}
#if VELKOR_WIDE_PASSES
__attribute__((target("avx2"))) inline bool anyBitSetWide(const double* p, std::ptrdiff_t count) {
  __m256d a = _mm256_setzero_pd(), b = a;
  std::ptrdiff_t k = 0;
  for (; k + 8 <= count; k += 8) {
    a = _mm256_or_pd(a, _mm256_loadu_pd(p + k));
    b = _mm256_or_pd(b, _mm256_loadu_pd(p + k + 4));
  }
  const __m256i bits = _mm256_castpd_si256(_mm256_or_pd(a, b));
  return !_mm256_testz_si256(bits, bits) || anyBitSet(p + k, count - k);
}
#endif

/// The `count` entries at p set to zero, written only when one of them holds something else.
template <typename S>
inline void clearWhereSet(S* p, std::ptrdiff_t count, bool wide) {
  if (count <= 0) return;
  if constexpr (std::is_same<S, double>::value) {
#if VELKOR_WIDE_PASSES
    if (wide ? anyBitSetWide(p, count) : anyBitSet(p, count)) std::memset(p, 0, sizeof(S) * std::size_t(count));
#else
    if (anyBitSet(p, count)) std::memset(p, 0, sizeof(S) * std::size_t(count));
#endif
  } else {
    std::fill_n(p, count, S(0));
  }
}

/// Whether completeCrbaMatrix knows what crba leaves of data.M: a model without mimic joints (whose couplings
/// crba adds onto blocks it clears itself) and a Data whose row tables have the model's sizes and stay within
/// them (the callers check that they are the model's).
template <typename Model, typename Data>
bool crbaGapsKnown(const Model& model, const Data& data) {
  const std::ptrdiff_t n = model.nv;
  if (!model.mimicking_joints.empty() || data.M.rows() != n || data.M.cols() != n ||
      data.nvSubtree_fromRow.size() != std::size_t(n) || data.parents_fromRow.size() != std::size_t(n) ||
      data.start_idx_v_fromRow.size() != std::size_t(n))
    return false;
  for (std::ptrdiff_t r = 0; r < n; ++r) {
    const int span = data.nvSubtree_fromRow[r], previous = data.parents_fromRow[r], first = data.start_idx_v_fromRow[r];
    if (span < 1 || span > n - r || previous < -1 || previous >= r || first < 0 || first > r) return false;
  }
  return true;
}

/// After crba, where crbaGapsKnown: every entry of data.M that crba does not write set to zero (written only
/// where it holds something else), the upper triangle mirrored onto the lower one, and, with `copy` (n x n,
/// the same storage), the whole matrix written there in the same pass, by strips of kMirrorStrip columns (as
/// mirrorUpperIntoLower, whose transposes it shares, over the rows that a strip's subtrees reach).
template <typename Model, typename Data>
void completeCrbaMatrix(const Model& model, Data& data, typename Data::Scalar* copy) {
  typedef typename Data::Scalar S;
  typedef std::ptrdiff_t Index;
  const Index n = model.nv;
  S* const m = data.M.data();  // (r, c) at m[c n + r]
  const int* const spans = data.nvSubtree_fromRow.data();
  const int* const previous = data.parents_fromRow.data();
  const int* const first = data.start_idx_v_fromRow.data();
  const bool wide = widePassesEnabled();
  // A copy of a matrix mostly zero is cleared strip by strip and given its subtrees' entries; a denser one (a
  // chain's) is copied whole.
  Index entries = -n;
  for (Index r = 0; r < n; ++r) entries += 2 * spans[r];
  const bool sparse = 2 * entries < n * n;
  Index start = 0;  // the first row of the run of supports that ends on the diagonal of column c
  Index starts[kMirrorStrip];
  for (Index c0 = 0; c0 < n; c0 += kMirrorStrip) {
    const Index c1 = std::min<Index>(c0 + kMirrorStrip, n);
    if (copy && sparse) std::memset(copy + c0 * n, 0, sizeof(S) * std::size_t((c1 - c0) * n));
    // Above each run: the ancestors' blocks, found from the run's first row up, and the gaps between them.
    Index reach = c1;  // the rows below the strip that its columns reach
    for (Index c = c0; c < c1; ++c) {
      if (c > 0 && spans[c - 1] <= 1) start = c;
      starts[c - c0] = start;
      reach = std::max<Index>(reach, c + spans[c]);
      S* const column = m + c * n;
      Index below = start;  // the first row of the last block found
      for (int s = previous[start]; s >= 0; s = previous[first[s]]) {
        clearWhereSet(column + s + 1, below - s - 1, wide);
        if (copy && sparse) std::copy(column + first[s], column + s + 1, copy + c * n + first[s]);
        below = first[s];
      }
      clearWhereSet(column, below, wide);
    }
    // The strip's tile on the diagonal, then the rows below it that its subtrees reach, two at a time.
    for (Index c = c0; c < c1; ++c)
      for (Index r = c + 1; r < c1; ++r) m[c * n + r] = m[r * n + c];
    Index r = c1;
#ifdef __SSE2__
    if constexpr (std::is_same<S, double>::value)
      if (c1 - c0 == kMirrorStrip)
        for (; r + 2 <= reach; r += 2) {
          const S* const source = m + r * n + c0;
          S* const dest = m + c0 * n + r;
          for (int k = 0; k < kMirrorStrip; k += 2) {
            const __m128d a = _mm_loadu_pd(source + k), b = _mm_loadu_pd(source + n + k);
            _mm_storeu_pd(dest + k * n, _mm_unpacklo_pd(a, b));
            _mm_storeu_pd(dest + (k + 1) * n, _mm_unpackhi_pd(a, b));
          }
        }
#endif
    for (; r < reach; ++r)
      for (Index c = c0; c < c1; ++c) m[c * n + r] = m[r * n + c];
    // Below each column's subtree: what the strip's transposes brought from beyond it, and the rest.
    for (Index c = c0; c < c1; ++c) {
      S* const column = m + c * n;
      const Index end = std::max<Index>(c1, c + spans[c]), far = std::max(end, reach);
      std::fill(column + end, column + far, S(0));
      clearWhereSet(column + far, n - far, wide);
      if (copy && sparse) std::copy(column + starts[c - c0], column + c + spans[c], copy + c * n + starts[c - c0]);
    }
    if (copy && !sparse) std::copy(m + c0 * n, m + c1 * n, copy + c0 * n);
  }
}

/// From this many columns on, crbaWholeMatrix completes the matrix by completeCrbaMatrix: below, the matrix stays
/// in the caches, where clearing it whole costs less than the pass's walks of the structure (the sample humanoid,
/// nv 34: 1.6 against 1.9 us).
enum { kCrbaPassColumns = 256 };

/// crba (the caller has checked its arguments: checkCrbaArguments), then data.M completed to the whole symmetric
/// matrix and, with `copy` (n x n, the same storage), written there too: by completeCrbaMatrix where
/// crbaGapsKnown for a large matrix, else cleared whole first and its upper triangle mirrored.
template <typename Model, typename Data, typename ConfigVectorType>
void crbaWholeMatrix(const Model& model, Data& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                     const Convention convention, typename Data::Scalar* copy) {
  if (model.nv >= int(kCrbaPassColumns) && crbaGapsKnown(model, data)) {
    crba(model, data, q, convention);
    completeCrbaMatrix(model, data, copy);
  } else {
    data.M.setZero();
    crba(model, data, q, convention);
    mirrorUpperIntoLower(data.M, copy);
  }
}

}  // namespace internal

extern template void internal::crbaWholeMatrix(const Model&, Data&,
                                               const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                               const Convention, double*);
}  // namespace velkor
