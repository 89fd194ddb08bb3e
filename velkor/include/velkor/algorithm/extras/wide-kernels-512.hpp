#pragma once
// The force-column kernels of the AVX-512 copy of the passes for long runs, eight columns at a time: eight
// columns of six doubles are six rows of eight lanes, half the arithmetic instructions of the four-lane
// kernels (which carry the short runs and the ends of the long ones), and their transposes take 12 cross-lane
// permutes against 32 for two groups of four, the rest being loads and in-lane unpacks. Each lane's arithmetic
// is that of the four-lane kernels, in the same order: the results are theirs bit for bit. Only the AVX-512
// copy calls these (its out-of-line wrappers share their target).

#include "velkor/algorithm/extras/wide-kernels.hpp"

#if VELKOR_WIDE_PASSES
#include <immintrin.h>

#define VELKOR_WIDE512_FN inline __attribute__((target(VELKOR_AVX512_PASSES_TARGET))) VELKOR_INLINE_ATTRIBUTE

// GCC 12's intrinsics pass an undefined register as the unused merge source of their unmasked forms, which
// its uninitialized-use analysis flags once they are inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace velkor {
namespace internal {
namespace wide {

/// Lanes 0-7 of the result: entries i0 ... i7 of (a, b) (0-7 a's, 8-15 b's), then lanes in `mask` replaced
/// by the entries j0 ... j7 of c: a register gathered from three.
VELKOR_WIDE512_FN __m512d gather3(__m512d a, __m512d b, __m512i i, __mmask8 mask, __m512i j, __m512d c) {
  return _mm512_mask_permutexvar_pd(_mm512_permutex2var_pd(a, i, b), mask, j, c);
}
#define VELKOR_LANES(...) _mm512_setr_epi64(__VA_ARGS__)

/// The rows r of eight columns of six doubles stored at a (column k at a + 6 k), their lanes in the order of
/// the columns 0, 4, 1, 5, 2, 6, 3, 7: for each pair of rows (2 h, 2 h + 1), its four pairs of columns 0-3 and
/// of columns 4-7 are loaded into the four quarters of one register each (a load that fills the register, then
/// loads into its quarters, without shuffles), and the two registers' even and odd entries are the two rows.
VELKOR_WIDE512_FN void loadEightColumns(const double* a, __m512d (&r)[6]) {
  for (int h = 0; h < 3; ++h) {
    __m512d g[2];
    for (int half = 0; half < 2; ++half) {
      const double* b = a + 24 * half + 2 * h;
      g[half] = _mm512_broadcast_f64x2(_mm_loadu_pd(b));
      g[half] = _mm512_mask_broadcast_f64x2(g[half], 0x0C, _mm_loadu_pd(b + 6));
      g[half] = _mm512_mask_broadcast_f64x2(g[half], 0x30, _mm_loadu_pd(b + 12));
      g[half] = _mm512_mask_broadcast_f64x2(g[half], 0xC0, _mm_loadu_pd(b + 18));
    }
    r[2 * h] = _mm512_unpacklo_pd(g[0], g[1]);
    r[2 * h + 1] = _mm512_unpackhi_pd(g[0], g[1]);
  }
}
/// The inverse: the rows r (lanes as loadEightColumns leaves them) back to eight columns of six doubles at a:
/// the pairs of rows interleaved again, then each line of eight doubles gathered from three of them.
VELKOR_WIDE512_FN void storeEightColumns(double* a, const __m512d (&r)[6]) {
  __m512d g[3][2];
  for (int h = 0; h < 3; ++h) {
    g[h][0] = _mm512_unpacklo_pd(r[2 * h], r[2 * h + 1]);
    g[h][1] = _mm512_unpackhi_pd(r[2 * h], r[2 * h + 1]);
  }
  for (int half = 0; half < 2; ++half) {
    const __m512d x0 = g[0][half], x1 = g[1][half], x2 = g[2][half];
    double* b = a + 24 * half;
    _mm512_storeu_pd(b, gather3(x0, x1, VELKOR_LANES(0, 1, 8, 9, 0, 0, 2, 3), 0x30,
                                VELKOR_LANES(0, 0, 0, 0, 0, 1, 0, 0), x2));
    _mm512_storeu_pd(b + 8, gather3(x1, x0, VELKOR_LANES(2, 3, 0, 0, 12, 13, 4, 5), 0x0C,
                                    VELKOR_LANES(0, 0, 2, 3, 0, 0, 0, 0), x2));
    _mm512_storeu_pd(b + 16, gather3(x2, x0, VELKOR_LANES(4, 5, 14, 15, 0, 0, 6, 7), 0x30,
                                     VELKOR_LANES(0, 0, 0, 0, 6, 7, 0, 0), x1));
  }
}
#undef VELKOR_LANES

/// DenseRotation and AxisRotation on rows of eight lanes.
struct DenseRotation8 {
  __m512d r[9];

  VELKOR_WIDE512_FN explicit DenseRotation8(const double* R) {
    for (int k = 0; k < 9; ++k) r[k] = _mm512_set1_pd(R[k]);
  }
  VELKOR_WIDE512_FN void rows(const __m512d* x, __m512d* y) const {
    for (int i = 0; i < 3; ++i)
      y[i] = _mm512_fmadd_pd(r[6 + i], x[2], _mm512_fmadd_pd(r[3 + i], x[1], _mm512_mul_pd(r[i], x[0])));
  }
};
template <int K>
struct AxisRotation8 {
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  __m512d c, s;

  VELKOR_WIDE512_FN AxisRotation8(double cosine, double sine) : c(_mm512_set1_pd(cosine)), s(_mm512_set1_pd(sine)) {}
  VELKOR_WIDE512_FN void rows(const __m512d* x, __m512d* y) const {
    y[K] = x[K];
    y[i1] = _mm512_fmsub_pd(c, x[i1], _mm512_mul_pd(s, x[i2]));
    y[i2] = _mm512_fmadd_pd(s, x[i1], _mm512_mul_pd(c, x[i2]));
  }
};

/// actOnFourForceColumns (without a row of M) for the eight columns k ... k + 7.
template <typename Rotation>
VELKOR_WIDE512_FN void actOnEightForceColumns(const Rotation& rot, const __m512d (&p)[3], const double* src,
                                              double* dst, long k, long n) {
  __m512d x[6], y[6];
  loadEightColumns(src + 6 * k, x);
  rot.rows(x, y);
  rot.rows(x + 3, y + 3);
  y[3] = _mm512_fnmadd_pd(p[2], y[1], _mm512_fmadd_pd(p[1], y[2], y[3]));
  y[4] = _mm512_fnmadd_pd(p[0], y[2], _mm512_fmadd_pd(p[2], y[0], y[4]));
  y[5] = _mm512_fnmadd_pd(p[1], y[0], _mm512_fmadd_pd(p[0], y[1], y[5]));
  // The lines to be written 2 KB further on, as the four-lane kernel asks for them.
  if (k + 51 <= n)
    for (int l = 0; l < 48; l += 8) __builtin_prefetch(dst + 6 * (k + 43) + l, 1, 3);
  storeEightColumns(dst + 6 * k, y);
}

/// The groups of eight columns that begin a run (see forceColumnsRun), with the asks for `ahead` alongside;
/// returns the number of columns carried.
template <bool Ahead, typename Rotation>
VELKOR_WIDE512_FN long forceColumnsRun8(const Rotation& rot, const double* t, const double* src, double* dst, long n,
                                        double* ahead, long aheadSize) {
  __m512d p[3];
  for (int k = 0; k < 3; ++k) p[k] = _mm512_set1_pd(t[k]);
  long k = 0;
  for (; k + 8 <= n; k += 8) {
    actOnEightForceColumns(rot, p, src, dst, k, n);
    if constexpr (Ahead)
      if (6 * k < aheadSize)
        for (int l = 0; l < 48; l += 8) __builtin_prefetch(ahead + 6 * k + l, 1, 3);
  }
  return k;
}

/// The shortest run that the passes give to the kernels below: under it, the four-lane kernels cost no more
/// (a tree's short subtrees, a chain's last joints, the runs that also read a row of M).
enum { kEightColumnRun = 32 };

/// actOnForceColumns and actOnForceColumnsAboutAxis (without a row of M), eight columns at a time, for runs of
/// eight columns and more. Through the dense rotation the last few columns are taken as the eight that end
/// the run (written again with the same values: src and dst are apart); through the axis rotation they go to
/// the four-lane kernel.
VELKOR_WIDE512_FN void actOnForceColumns8(const double* R, const double* t, const double* src, double* dst, long n,
                                          double*, long, double*) {
  const DenseRotation8 rot(R);
  if (forceColumnsRun8<false>(rot, t, src, dst, n, nullptr, 0) < n) {
    __m512d p[3];
    for (int i = 0; i < 3; ++i) p[i] = _mm512_set1_pd(t[i]);
    actOnEightForceColumns(rot, p, src, dst, n - 8, n);
  }
}
template <int K>
VELKOR_WIDE512_FN void actOnForceColumnsAboutAxis8(double c, double s, const double* t, const double* src, double* dst,
                                                   long n, double* ahead, long aheadSize, double*, long, double*) {
  const AxisRotation8<K> rot(c, s);
  const long k = aheadSize > 0 ? forceColumnsRun8<true>(rot, t, src, dst, n, ahead, aheadSize)
                               : forceColumnsRun8<false>(rot, t, src, dst, n, nullptr, 0);
  if (k == n) return;
  const bool asked = aheadSize > 6 * k;
  actOnForceColumnsAboutAxis<K, -1>(c, s, t, src + 6 * k, dst + 6 * k, n - k, asked ? ahead + 6 * k : nullptr,
                                    asked ? aheadSize - 6 * k : 0, nullptr, 0, nullptr);
}

}  // namespace wide
}  // namespace internal
}  // namespace velkor

#pragma GCC diagnostic pop

#endif
