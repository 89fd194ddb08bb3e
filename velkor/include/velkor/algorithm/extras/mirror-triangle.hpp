#pragma once
// Completing a symmetric n x n matrix stored densely (either storage order) from its other triangle: the
// entry at i n + j is copied from the one at j n + i for every i > j. Tiles of 4 x 4 are read by rows of
// the source and written by rows of the destination, transposed in registers with AVX2 on processors that
// have it, so that neither side is walked with a stride of n.

#include <algorithm>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "velkor/algorithm/extras/joint-pass.hpp"

#if VELKOR_WIDE_PASSES
#include <immintrin.h>
#endif

namespace velkor {
namespace internal {

/// The entries of the tile rows [i0, i1) x columns [j0, j1) below the diagonal, one by one.
template <typename S>
inline void mirrorTileScalar(S* A, const int n, const int i0, const int i1, const int j0, const int j1) {
  for (int i = i0; i < i1; ++i)
    for (int j = j0; j < std::min(j1, i); ++j) A[i * n + j] = A[j * n + i];
}

template <typename S>
inline void mirrorIntoLowerScalar(S* A, const int n) {
  for (int i0 = 0; i0 < n; i0 += 4)
    for (int j0 = 0; j0 <= i0; j0 += 4) mirrorTileScalar(A, n, i0, std::min(i0 + 4, n), j0, std::min(j0 + 4, n));
}

#if VELKOR_WIDE_PASSES
/// Rows j0..j0+3 of A at columns i0..i0+3, transposed: t[k] is row i0 + k of the mirrored tile at columns
/// j0..j0+3.
__attribute__((target("avx2,fma"))) inline void transposedTile(const double* A, const int n, const int i0,
                                                                const int j0, __m256d t[4]) {
  const __m256d r0 = _mm256_loadu_pd(A + j0 * n + i0), r1 = _mm256_loadu_pd(A + (j0 + 1) * n + i0);
  const __m256d r2 = _mm256_loadu_pd(A + (j0 + 2) * n + i0), r3 = _mm256_loadu_pd(A + (j0 + 3) * n + i0);
  const __m256d a0 = _mm256_unpacklo_pd(r0, r1), a1 = _mm256_unpackhi_pd(r0, r1);
  const __m256d a2 = _mm256_unpacklo_pd(r2, r3), a3 = _mm256_unpackhi_pd(r2, r3);
  t[0] = _mm256_permute2f128_pd(a0, a2, 0x20);
  t[1] = _mm256_permute2f128_pd(a1, a3, 0x20);
  t[2] = _mm256_permute2f128_pd(a0, a2, 0x31);
  t[3] = _mm256_permute2f128_pd(a1, a3, 0x31);
}

/// The mirror sweep, and with C (n x n, same storage) the completed matrix copied to it in the same sweep:
/// each tile below the diagonal is stored to both from the registers it was transposed in, the rest of C
/// copied by rows.
__attribute__((target("avx2,fma"))) inline void mirrorIntoLowerWide(double* A, double* C, const int n) {
  for (int i0 = 0; i0 < n; i0 += 4) {
    const int i1 = std::min(i0 + 4, n);
    int j0 = 0;
    if (i1 - i0 == 4)
      for (; j0 + 4 <= i0; j0 += 4) {
        __m256d t[4];
        transposedTile(A, n, i0, j0, t);
        for (int k = 0; k < 4; ++k) {
          _mm256_storeu_pd(A + (i0 + k) * n + j0, t[k]);
          if (C) _mm256_storeu_pd(C + (i0 + k) * n + j0, t[k]);
        }
      }
    // The tile on the diagonal (every tile of a last narrow row) entry by entry, then the rows copied from the
    // first column not stored above.
    const int copied = j0;
    for (; j0 <= i0; j0 += 4) mirrorTileScalar(A, n, i0, i1, j0, std::min(j0 + 4, n));
    if (!C) continue;
    for (int i = i0; i < i1; ++i) {
      int j = copied;
      for (; j + 4 <= n; j += 4) _mm256_storeu_pd(C + i * n + j, _mm256_loadu_pd(A + i * n + j));
      for (; j < n; ++j) C[i * n + j] = A[i * n + j];
    }
  }
}
#endif

/// A[i n + j] = A[j n + i] for all i > j.
template <typename S>
inline void mirrorIntoLower(S* A, const int n) {
#if VELKOR_WIDE_PASSES
  if constexpr (std::is_same<S, double>::value)
    if (widePassesEnabled()) return mirrorIntoLowerWide(A, nullptr, n);
#endif
  mirrorIntoLowerScalar(A, n);
}

/// The same, then C = A (n x n, same storage).
template <typename S>
inline void mirrorIntoLowerAndCopy(S* A, S* C, const int n) {
#if VELKOR_WIDE_PASSES
  if constexpr (std::is_same<S, double>::value)
    if (widePassesEnabled()) return mirrorIntoLowerWide(A, C, n);
#endif
  mirrorIntoLowerScalar(A, n);
  std::copy_n(A, std::size_t(n) * std::size_t(n), C);
}

/// The other direction, for a column-major matrix whose upper triangle was written (CRBA's): copies the
/// strictly upper triangle of the square column-major `M` onto the strictly lower one, in one pass by strips
/// of kMirrorStrip columns of the lower triangle. Down a strip, each two rows are two columns of the upper
/// triangle read whole (the strip's rows of them, contiguous) and written by 2 x 2 transposes into the
/// strip's columns, which fill as eight streams, each of their lines completed in four steps. Eight, not
/// more: at an nv of a power of two the strip's columns fall into one cache set, whose ways then hold them
/// all (strips of sixteen columns evict their own lines and took three times as long at nv 512, and a walk
/// along the rows of the lower triangle, which moves to a new line with every entry, ten times).
/// With `copy` (n x n, the same storage), the completed matrix is copied to it in the same pass: a strip's
/// columns as soon as they are complete (their upper part written by the strips before), while the part
/// just written is still in the cache.
enum { kMirrorStrip = 8 };
template <typename Matrix>
inline void mirrorUpperIntoLower(Matrix& M, typename Matrix::Scalar* copy = nullptr) {
  static_assert(!Matrix::IsRowMajor, "a column-major matrix");
  typedef typename Matrix::Scalar S;
  typedef Eigen::Index Index;
  const Index n = M.rows();
  S* const m = M.data();  // (i, r) at m[r n + i]
  for (Index c0 = 0; c0 < n; c0 += kMirrorStrip) {
    const Index c1 = std::min<Index>(c0 + kMirrorStrip, n);
    for (Index c = c0; c < c1; ++c)  // the strip's tile on the diagonal
      for (Index r = c + 1; r < c1; ++r) m[c * n + r] = m[r * n + c];
    Index r = c1;
#ifdef __SSE2__
    if constexpr (std::is_same<S, double>::value)
      if (c1 - c0 == kMirrorStrip)
        for (; r + 2 <= n; r += 2) {
          const S* const source = m + r * n + c0;  // columns r and r + 1, rows c0 ... c1 - 1
          S* const dest = m + c0 * n + r;          // rows r and r + 1 of columns c0 ... c1 - 1
          for (int k = 0; k < kMirrorStrip; k += 2) {
            const __m128d first = _mm_loadu_pd(source + k), second = _mm_loadu_pd(source + n + k);
            _mm_storeu_pd(dest + k * n, _mm_unpacklo_pd(first, second));
            _mm_storeu_pd(dest + (k + 1) * n, _mm_unpackhi_pd(first, second));
          }
        }
#endif
    for (; r < n; ++r)
      for (Index c = c0; c < c1; ++c) m[c * n + r] = m[r * n + c];
    if (copy) std::copy(m + c0 * n, m + c1 * n, copy + c0 * n);
  }
}

}  // namespace internal
}  // namespace velkor
