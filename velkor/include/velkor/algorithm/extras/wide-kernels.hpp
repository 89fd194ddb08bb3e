#pragma once
// Kernels of the recursive passes for processors with AVX2 and FMA, four doubles per register: a row of a 6x6
// matrix is one register of four and one of two. They run only in the wide copies of the passes (when
// widePassesEnabled()); each is forced inline, so that it is compiled for the instruction set of the copy
// that holds it (the passes call the larger ones through wideCall, whatever the flags of the file using it).

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/algorithm/extras/placement-views.hpp"

#if VELKOR_WIDE_PASSES
#include <immintrin.h>

#include <cassert>
#include <cstdint>
#include <cstring>

#include "velkor/algorithm/extras/wide-range-checks.hpp"

#define VELKOR_WIDE_FN inline __attribute__((target("avx2,fma,prfchw"))) VELKOR_INLINE_ATTRIBUTE

namespace velkor {
namespace internal {
namespace wide {

/// Six doubles: entries 0-3 and 4-5.
struct Row {
  __m256d lo;
  __m128d hi;
};

VELKOR_WIDE_FN Row loadRow(const double* p) { return {_mm256_loadu_pd(p), _mm_loadu_pd(p + 4)}; }
VELKOR_WIDE_FN void storeRow(double* p, const Row& r) {
  _mm256_storeu_pd(p, r.lo);
  _mm_storeu_pd(p + 4, r.hi);
}
/// y + x * w for a scalar w.
VELKOR_WIDE_FN Row addScaled(const Row& y, const Row& x, __m256d w) {
  return {_mm256_fmadd_pd(x.lo, w, y.lo), _mm_fmadd_pd(x.hi, _mm256_castpd256_pd128(w), y.hi)};
}
/// y - x * w for a scalar w.
VELKOR_WIDE_FN Row subScaled(const Row& y, const Row& x, __m256d w) {
  return {_mm256_fnmadd_pd(x.lo, w, y.lo), _mm_fnmadd_pd(x.hi, _mm256_castpd256_pd128(w), y.hi)};
}
/// x * w for a scalar w.
VELKOR_WIDE_FN Row scaled(const Row& x, __m256d w) {
  return {_mm256_mul_pd(x.lo, w), _mm_mul_pd(x.hi, _mm256_castpd256_pd128(w))};
}

/// rows 3-5 += T rows 0-2 for T = [t]x: the translation's part of the action on forces.
VELKOR_WIDE_FN void translateRows(Row (&y)[6], const double* t) {
  const __m256d t0 = _mm256_broadcast_sd(t), t1 = _mm256_broadcast_sd(t + 1), t2 = _mm256_broadcast_sd(t + 2);
  y[3] = subScaled(addScaled(y[3], y[2], t1), y[1], t2);
  y[4] = subScaled(addScaled(y[4], y[0], t2), y[2], t0);
  y[5] = subScaled(addScaled(y[5], y[1], t0), y[0], t1);
}

/// y = Xf y for the six rows of a 6 x 6 matrix, Xf = (R 0; T R R) the action on forces of X = (R, t) with R
/// the elementary rotation by (c, s) about K and T = [t]x: rows 0-2 become R y_0..2, rows 3-5
/// R y_3..5 + T R y_0..2. Without Translated, t is zero.
template <int K, bool Translated>
struct AxisRowAction {
  double cs, sn;
  const double* t;

  VELKOR_WIDE_FN void operator()(Row (&y)[6]) const {
    enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
    const __m256d c = _mm256_set1_pd(cs), s = _mm256_set1_pd(sn);
    for (int h = 0; h < 6; h += 3) {
      const Row a = y[h + i1], b = y[h + i2];
      y[h + i1] = subScaled(scaled(a, c), b, s);
      y[h + i2] = addScaled(scaled(b, c), a, s);
    }
    if constexpr (Translated) translateRows(y, t);
  }
};

/// The same for any rotation R (3 x 3, column-major at R).
struct DenseRowAction {
  const double* R;
  const double* t;

  VELKOR_WIDE_FN void operator()(Row (&y)[6]) const {
    for (int h = 0; h < 6; h += 3) {
      const Row y0 = y[h], y1 = y[h + 1], y2 = y[h + 2];
      for (int r = 0; r < 3; ++r)
        y[h + r] = addScaled(addScaled(scaled(y0, _mm256_broadcast_sd(R + r)), y1, _mm256_broadcast_sd(R + r + 3)),
                             y2, _mm256_broadcast_sd(R + r + 6));
    }
    translateRows(y, t);
  }
};

/// q = the transpose of the 6 x 6 matrix of rows p.
VELKOR_WIDE_FN void transpose(const Row (&p)[6], Row (&q)[6]) {
  // Rows 0-3, columns 0-3: the 4 x 4 transpose.
  const __m256d a0 = _mm256_unpacklo_pd(p[0].lo, p[1].lo), a1 = _mm256_unpackhi_pd(p[0].lo, p[1].lo);
  const __m256d a2 = _mm256_unpacklo_pd(p[2].lo, p[3].lo), a3 = _mm256_unpackhi_pd(p[2].lo, p[3].lo);
  q[0].lo = _mm256_permute2f128_pd(a0, a2, 0x20);
  q[1].lo = _mm256_permute2f128_pd(a1, a3, 0x20);
  q[2].lo = _mm256_permute2f128_pd(a0, a2, 0x31);
  q[3].lo = _mm256_permute2f128_pd(a1, a3, 0x31);
  // Rows 4-5, columns 0-3 go to the ends of rows 0-3.
  const __m256d b0 = _mm256_unpacklo_pd(p[4].lo, p[5].lo), b1 = _mm256_unpackhi_pd(p[4].lo, p[5].lo);
  q[0].hi = _mm256_castpd256_pd128(b0);
  q[1].hi = _mm256_castpd256_pd128(b1);
  q[2].hi = _mm256_extractf128_pd(b0, 1);
  q[3].hi = _mm256_extractf128_pd(b1, 1);
  // Rows 0-3, columns 4-5 start rows 4-5.
  const __m128d c0 = _mm_unpacklo_pd(p[0].hi, p[1].hi), c1 = _mm_unpackhi_pd(p[0].hi, p[1].hi);
  const __m128d c2 = _mm_unpacklo_pd(p[2].hi, p[3].hi), c3 = _mm_unpackhi_pd(p[2].hi, p[3].hi);
  q[4].lo = _mm256_insertf128_pd(_mm256_castpd128_pd256(c0), c2, 1);
  q[5].lo = _mm256_insertf128_pd(_mm256_castpd128_pd256(c1), c3, 1);
  q[4].hi = _mm_unpacklo_pd(p[4].hi, p[5].hi);
  q[5].hi = _mm_unpackhi_pd(p[4].hi, p[5].hi);
}

/// The backward step of a joint rotating about the coordinate axis K, once D^-1 and the reduced torque u are
/// known (U is column K + 3 of its articulated inertia Y, 6 x 6 column-major and symmetric): Y becomes
/// Y - U D^-1 U^T and f the bias force f + U D^-1 u + (Y - U D^-1 U^T) a handed to the parent (a is zero at K
/// and K + 3); then Z += Xf Y Xf^T, Xf the action on forces of the joint's placement in its parent (`act`, on
/// rows). Y being symmetric, its column k is its row k: the inertia is handled by rows, with one transpose
/// between the two actions. Y and Z are read the way the children's steps wrote them, and f by pairs (the
/// children added their forces by pairs just before), so that no read waits for stores of another width.
template <int K, typename Action>
VELKOR_WIDE_FN void axisReduceAndTransport(double* Y, double* f, const double* a, double Dinv, double u,
                                           const Action& act, double* Z) {
  const double* U = Y + 6 * (K + 3);
  const Row ud = scaled(loadRow(U), _mm256_set1_pd(Dinv));
  Row y[6];
  for (int k = 0; k < 6; ++k) y[k] = subScaled(loadRow(Y + 6 * k), ud, _mm256_broadcast_sd(U + k));
  Row fa = addScaled({_mm256_loadu2_m128d(f + 2, f), _mm_loadu_pd(f + 4)}, ud, _mm256_set1_pd(u));
  for (int k = 0; k < 6; ++k)
    if (k != K && k != K + 3) fa = addScaled(fa, y[k], _mm256_broadcast_sd(a + k));
  for (int k = 0; k < 6; ++k) storeRow(Y + 6 * k, y[k]);
  storeRow(f, fa);
  act(y);
  Row w[6];
  transpose(y, w);
  act(w);
  for (int k = 0; k < 6; ++k) {
    const Row z = loadRow(Z + 6 * k);
    storeRow(Z + 6 * k, {_mm256_add_pd(z.lo, w[k].lo), _mm_add_pd(z.hi, w[k].hi)});
  }
}

/// x0 w0 + x1 w1 + x2 w2 for three columns x and three scalars w.
VELKOR_WIDE_FN __m256d times(__m256d x0, __m256d x1, __m256d x2, const double* w0, const double* w1,
                             const double* w2) {
  return _mm256_fmadd_pd(x2, _mm256_broadcast_sd(w2),
                         _mm256_fmadd_pd(x1, _mm256_broadcast_sd(w1), _mm256_mul_pd(x0, _mm256_broadcast_sd(w0))));
}

/// The symmetric 3 x 3 matrix of columns b0, b1, b2 in the lanes of Symmetric3's storage: (b00, b10, b11, b20)
/// in e03 and (b21, b22) in e45.
VELKOR_WIDE_FN void symmetricLanes(__m256d b0, __m256d b1, __m256d b2, __m256d& e03, __m128d& e45) {
  e03 = _mm256_blend_pd(_mm256_permute4x64_pd(b0, _MM_SHUFFLE(2, 1, 1, 0)),
                        _mm256_permute4x64_pd(b1, _MM_SHUFFLE(1, 1, 1, 1)), 0x4);
  e45 = _mm_unpacklo_pd(_mm256_extractf128_pd(b1, 1), _mm256_extractf128_pd(b2, 1));
}
/// The same stored at I as Symmetric3 stores it.
VELKOR_WIDE_FN void storeRotatedInertia(__m256d b0, __m256d b1, __m256d b2, double* I) {
  __m256d e03;
  __m128d e45;
  symmetricLanes(b0, b1, b2, e03, e45);
  _mm256_storeu_pd(I, e03);
  _mm_storeu_pd(I + 4, e45);
}

/// The centre of mass c' = R c + t and the rotational inertia I' = R I R^T of a body seen from the parent
/// frame of X = (R, t), R a rotation (3 x 3, column-major at R, its columns also in r0, r1, r2), I symmetric
/// stored (xx, yx, yy, zx, zy, zz) and I' stored so at Iout: A = R I and then A R^T a column of four lanes at
/// a time, 18 products against the scalar form's 40-odd operations. c' goes to cout[0 ... 2], cout[3] being
/// scratch.
VELKOR_WIDE_FN void rotateInertiaByColumns(__m256d r0, __m256d r1, __m256d r2, const double* R, const double* t,
                                           const double* c, const double* I, double* cout, double* Iout) {
  const __m256d tv = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(t)), _mm_load_sd(t + 2), 1);
  _mm256_storeu_pd(cout, _mm256_add_pd(times(r0, r1, r2, c, c + 1, c + 2), tv));
  // The columns of A = R I (I's column j is (I0j, I1j, I2j) at the stored positions), then those of A R^T.
  const __m256d a0 = times(r0, r1, r2, I, I + 1, I + 3), a1 = times(r0, r1, r2, I + 1, I + 2, I + 4),
                a2 = times(r0, r1, r2, I + 3, I + 4, I + 5);
  storeRotatedInertia(times(a0, a1, a2, R, R + 3, R + 6), times(a0, a1, a2, R + 1, R + 4, R + 7),
                      times(a0, a1, a2, R + 2, R + 5, R + 8), Iout);
}

/// The three columns of a rotation R (3 x 3, column-major), each in four lanes (the last one scratch).
VELKOR_WIDE_FN void loadRotationColumns(const double* R, __m256d (&r)[3]) {
  r[0] = _mm256_loadu_pd(R);
  r[1] = _mm256_loadu_pd(R + 3);
  r[2] = _mm256_permute4x64_pd(_mm256_loadu_pd(R + 5), _MM_SHUFFLE(3, 3, 2, 1));
}

/// placement::isPureTranslation for the rotation R (3 x 3, either storage order), in two vector tests and one
/// scalar one instead of one integer test per coefficient: *pure is whether R holds exactly the identity's bits.
VELKOR_WIDE_FN void isIdentityRotation(const double* R, bool* pure) {
  const long long one = 0x3ff0000000000000LL;
  const __m256i e = _mm256_setr_epi64x(one, 0, 0, 0);
  const __m256i x = _mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(R)), e),
                                    _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(R + 4)), e));
  long long last;
  std::memcpy(&last, R + 8, sizeof last);
  *pure = _mm256_testz_si256(x, x) && last == one;
}

/// rotateInertiaByColumns for any placement (R, t).
VELKOR_WIDE_FN void rotateInertia(const double* R, const double* t, const double* c, const double* I, double* cout,
                                  double* Iout) {
  __m256d r[3];
  loadRotationColumns(R, r);
  rotateInertiaByColumns(r[0], r[1], r[2], R, t, c, I, cout, Iout);
}
/// The columns of R = R0 Ra, Ra the rotation by (cs, sn) about the coordinate axis K and R0 the fixed rotation
/// of the joint's placement, formed in registers from R0's: liMi's rotation (composeAboutAxis stores them), and
/// the rotation that a turned joint's transport uses from registers (turnedRevoluteTransport).
template <int K>
VELKOR_WIDE_FN void turnedRotationColumns(const double* R0, double cs, double sn, __m256d (&r)[3]) {
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  __m256d r0[3];
  loadRotationColumns(R0, r0);
  const __m256d cv = _mm256_set1_pd(cs), sv = _mm256_set1_pd(sn);
  r[K] = r0[K];
  r[i1] = _mm256_fmadd_pd(sv, r0[i2], _mm256_mul_pd(cv, r0[i1]));
  r[i2] = _mm256_fnmadd_pd(sv, r0[i1], _mm256_mul_pd(cv, r0[i2]));
}
/// The placement (R, t0) written at out as a placement is stored (R column-major, then t), R's columns r (in lanes
/// 0-2) each stored whole (its fourth lane overwritten by the next store) instead of entry by entry.
VELKOR_WIDE_FN void storePlacement(const __m256d (&r)[3], const double* t0, double* out) {
  for (int j = 0; j < 3; ++j) _mm256_storeu_pd(out + 3 * j, r[j]);
  _mm_storeu_pd(out + 9, _mm_loadu_pd(t0));
  out[11] = t0[2];
}
/// The placement (R0, t0) Ra for Ra the rotation by (cs, sn) about K, written at out: R's columns as
/// turnedRotationColumns forms them.
template <int K>
VELKOR_WIDE_FN void composeAboutAxis(const double* R0, const double* t0, double cs, double sn, double* out) {
  __m256d r[3];
  turnedRotationColumns<K>(R0, cs, sn, r);
  storePlacement(r, t0, out);
}
/// x0 w0 + x1 w1 + x2 w2 for three columns x and three scalars w, each in four lanes.
VELKOR_WIDE_FN __m256d timesLanes(const __m256d (&x)[3], __m256d w0, __m256d w1, __m256d w2) {
  return _mm256_fmadd_pd(x[2], w2, _mm256_fmadd_pd(x[1], w1, _mm256_mul_pd(x[0], w0)));
}
/// dst = the n doubles at a (n even) by stores past the caches: dst's lines are not read for them nor kept
/// (plain stores if dst is not at a 16-byte boundary). streamFence orders them before the stores that follow.
VELKOR_WIDE_FN void streamDoubles(const double* a, double* dst, long n) {
  if (reinterpret_cast<std::uintptr_t>(dst) % 16 != 0) {
    std::memcpy(dst, a, std::size_t(n) * sizeof(double));
    return;
  }
  long l = 0;
  if (reinterpret_cast<std::uintptr_t>(dst) % 32 != 0 && n >= 2) {
    _mm_stream_pd(dst, _mm_loadu_pd(a));
    l = 2;
  }
  for (; l + 4 <= n; l += 4) _mm256_stream_pd(dst + l, _mm256_loadu_pd(a + l));
  for (; l < n; l += 2) _mm_stream_pd(dst + l, _mm_loadu_pd(a + l));
}
VELKOR_WIDE_FN void streamFence() { _mm_sfence(); }

/// Columns [c0, c1) of the eight rows at `rows` (row j at rows + j ld, its entry of column c at + c) written to
/// the lines at top + c stride, each 64-byte aligned, by stores past the caches: a column's eight entries, two
/// 4 x 4 transposes of four columns of the rows, are one line, which is then not read for the stores.
VELKOR_WIDE_FN void streamRowLines(const double* rows, long ld, double* top, long stride, long c0, long c1) {
  assert(reinterpret_cast<std::uintptr_t>(top) % 64 == 0 && stride % 8 == 0);
  long c = c0;
  for (; c + 4 <= c1; c += 4) {
    __m256d q[2][4];
    for (int h = 0; h < 2; ++h) {
      const double* r = rows + 4 * h * ld + c;
      const __m256d r0 = _mm256_loadu_pd(r), r1 = _mm256_loadu_pd(r + ld), r2 = _mm256_loadu_pd(r + 2 * ld),
                    r3 = _mm256_loadu_pd(r + 3 * ld);
      const __m256d a0 = _mm256_unpacklo_pd(r0, r1), a1 = _mm256_unpackhi_pd(r0, r1);
      const __m256d a2 = _mm256_unpacklo_pd(r2, r3), a3 = _mm256_unpackhi_pd(r2, r3);
      q[h][0] = _mm256_permute2f128_pd(a0, a2, 0x20);
      q[h][1] = _mm256_permute2f128_pd(a1, a3, 0x20);
      q[h][2] = _mm256_permute2f128_pd(a0, a2, 0x31);
      q[h][3] = _mm256_permute2f128_pd(a1, a3, 0x31);
    }
    for (int k = 0; k < 4; ++k) {
      double* line = top + (c + k) * stride;
      _mm256_stream_pd(line, q[0][k]);
      _mm256_stream_pd(line + 4, q[1][k]);
    }
  }
  for (; c < c1; ++c) {
    const double* r = rows + c;
    double* line = top + c * stride;
    _mm256_stream_pd(line, _mm256_setr_pd(r[0], r[ld], r[2 * ld], r[3 * ld]));
    _mm256_stream_pd(line + 4, _mm256_setr_pd(r[4 * ld], r[5 * ld], r[6 * ld], r[7 * ld]));
  }
}

/// The force column (f0, f1, f2, n0, n1, n2) stored at out as the force-column kernels load a column: entries 0-3
/// in one store, 4-5 in another, so that each of their loads finds one store (or a half of one) to read from.
VELKOR_WIDE_FN void storeForceColumn(double f0, double f1, double f2, double n0, double n1, double n2, double* out) {
  _mm256_storeu_pd(out, _mm256_setr_pd(f0, f1, f2, n0));
  _mm_storeu_pd(out + 4, _mm_setr_pd(n1, n2));
}

/// The six rows r of four columns of six doubles stored at a (column k at a + 6 k), and back: by the halves of
/// the registers, each pair of rows (2h, 2h + 1) from the pairs of entries of columns 0 and 2 (the lanes of `e`)
/// and 1 and 3 (`o`), one unpack apart. No shuffle crosses the halves: on processors that carry the four lanes
/// as two halves (AMD family 23), a shuffle across them (vperm2f128) costs eight operations, and the transpose
/// through full rows took ten of them a group. Each half load or store is also one half of a store of the run
/// before (a chain's groups end at the run's end), which the loads then read from the store queue as stored.
/// With `out`, the 24 doubles loaded also go to out (at 16 bytes' alignment) by stores past the caches.
template <bool CopyOut = false>
VELKOR_WIDE_FN void loadSixRows(const double* a, __m256d (&r)[6], double* out = nullptr) {
  for (int h = 0; h < 3; ++h) {
    const __m128d e0 = _mm_loadu_pd(a + 2 * h), e2 = _mm_loadu_pd(a + 12 + 2 * h);
    const __m128d o1 = _mm_loadu_pd(a + 6 + 2 * h), o3 = _mm_loadu_pd(a + 18 + 2 * h);
    if constexpr (CopyOut) {
      _mm_stream_pd(out + 2 * h, e0);
      _mm_stream_pd(out + 6 + 2 * h, o1);
      _mm_stream_pd(out + 12 + 2 * h, e2);
      _mm_stream_pd(out + 18 + 2 * h, o3);
    }
    const __m256d e = _mm256_insertf128_pd(_mm256_castpd128_pd256(e0), e2, 1),
                  o = _mm256_insertf128_pd(_mm256_castpd128_pd256(o1), o3, 1);
    r[2 * h] = _mm256_unpacklo_pd(e, o);
    r[2 * h + 1] = _mm256_unpackhi_pd(e, o);
  }
}
VELKOR_WIDE_FN void storeSixRows(double* a, const __m256d (&r)[6]) {
  for (int h = 0; h < 3; ++h) {
    const __m256d e = _mm256_unpacklo_pd(r[2 * h], r[2 * h + 1]), o = _mm256_unpackhi_pd(r[2 * h], r[2 * h + 1]);
    _mm_storeu_pd(a + 2 * h, _mm256_castpd256_pd128(e));
    _mm_storeu_pd(a + 12 + 2 * h, _mm256_extractf128_pd(e, 1));
    _mm_storeu_pd(a + 6 + 2 * h, _mm256_castpd256_pd128(o));
    _mm_storeu_pd(a + 18 + 2 * h, _mm256_extractf128_pd(o, 1));
  }
}

/// A rotation R (3 x 3, column-major) as the force-column kernel uses it: y = R x for three rows x of four
/// columns (each entry of R broadcast once, in r[3 j + i]).
struct DenseRotation {
  __m256d r[9];

  VELKOR_WIDE_FN explicit DenseRotation(const double* R) {
    for (int k = 0; k < 9; ++k) r[k] = _mm256_broadcast_sd(R + k);
  }
  VELKOR_WIDE_FN void rows(const __m256d* x, __m256d* y) const {
    for (int i = 0; i < 3; ++i)
      y[i] = _mm256_fmadd_pd(r[6 + i], x[2], _mm256_fmadd_pd(r[3 + i], x[1], _mm256_mul_pd(r[i], x[0])));
  }
};

/// The elementary rotation by (c, s) about the coordinate axis K: the row of K stays, the two others mix.
/// Two registers instead of nine, so that the kernel's rows and the translation stay in registers.
template <int K>
struct AxisRotation {
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  __m256d c, s;

  VELKOR_WIDE_FN AxisRotation(double cosine, double sine) : c(_mm256_set1_pd(cosine)), s(_mm256_set1_pd(sine)) {}
  VELKOR_WIDE_FN void rows(const __m256d* x, __m256d* y) const {
    y[K] = x[K];
    y[i1] = _mm256_fmsub_pd(c, x[i1], _mm256_mul_pd(s, x[i2]));
    y[i2] = _mm256_fmadd_pd(s, x[i1], _mm256_mul_pd(c, x[i2]));
  }
};

/// The action on force columns one at a time, without a group's transposes: for the runs shorter than a group
/// and a run's last few, where a column through scalars costs half as much again. A column's entries 0-3
/// (f, n0) are one register and (n1, n2, -, n0) another (moment entry i in lane momentLane(i)), so that both
/// load and store as the column is stored (entries 0-3, then 4-5).
namespace column {

enum { kN0 = 3, kN1 = 0, kN2 = 1 };
constexpr int momentLane(int i) { return i == 0 ? int(kN0) : i == 1 ? int(kN1) : int(kN2); }
/// The immediate of _mm256_permute4x64_pd that takes lane d[j] into lane j.
constexpr int lanes(int d0, int d1, int d2, int d3) { return d0 | d1 << 2 | d2 << 4 | d3 << 6; }

/// The translation's vectors: lane momentLane(i) of `a` holds t[i + 1], of `b` t[i + 2] (indices mod 3).
struct Translation {
  __m256d a, b;

  VELKOR_WIDE_FN explicit Translation(const double* t) {
    b = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(t)), _mm_loaddup_pd(t + 2), 1);
    a = _mm256_permute4x64_pd(b, lanes(2, 0, 2, 1));
  }
  /// Stores (f, m + t x f) at out for f the rotated force (lanes 0-2) and m the rotated moment (moment lanes).
  VELKOR_WIDE_FN void finish(__m256d f, __m256d m, double* out) const {
    // Lane momentLane(i) gets t[i + 1] f[i + 2] - t[i + 2] f[i + 1].
    m = _mm256_fmadd_pd(a, _mm256_permute4x64_pd(f, lanes(0, 1, 2, 2)), m);
    m = _mm256_fnmadd_pd(b, _mm256_permute4x64_pd(f, lanes(2, 0, 2, 1)), m);
    _mm256_storeu_pd(out, _mm256_blend_pd(f, m, 1 << kN0));
    _mm_storeu_pd(out + 4, _mm256_castpd256_pd128(m));
  }
};

/// The rotation by (c, s) about the coordinate axis K: y = C x + S P x in both halves, P exchanging the
/// entries of the two axes that mix, C holding 1 at K and c at those, S -s and s at those and 0 at K.
template <int K>
struct AboutAxis {
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  __m256d cf, sf, cm, sm;
  Translation t;

  VELKOR_WIDE_FN AboutAxis(double cs, double sn, const double* tr) : t(tr) {
    const __m256d c = _mm256_set1_pd(cs), s = _mm256_set1_pd(sn), one = _mm256_set1_pd(1.0);
    cf = _mm256_blend_pd(c, one, 1 << K);
    cm = _mm256_blend_pd(c, one, 1 << momentLane(K));
    sf = _mm256_mul_pd(s, _mm256_setr_pd(sign(0), sign(1), sign(2), 0));
    sm = _mm256_mul_pd(s, _mm256_setr_pd(sign(1), sign(2), 0, sign(0)));
  }
  /// -1 at i1, 1 at i2, 0 at K.
  static constexpr double sign(int i) { return i == i1 ? -1.0 : i == i2 ? 1.0 : 0.0; }
  /// P for the force's lanes (entry i in lane i) or the moment's (entry i in lane momentLane(i)).
  static constexpr int exchange(bool moment) {
    int d[4] = {0, 1, 2, 3};
    const int a = moment ? momentLane(i1) : int(i1), b = moment ? momentLane(i2) : int(i2);
    d[a] = b;
    d[b] = a;
    return lanes(d[0], d[1], d[2], d[3]);
  }

  VELKOR_WIDE_FN void operator()(const double* a, double* out) const {
    const __m256d x = _mm256_loadu_pd(a);
    // (n1, n2, n0 in lanes 0, 1, 3: entries 4-5 blended over 0-1, no shuffle across the halves)
    const __m256d n = _mm256_blend_pd(x, _mm256_castpd128_pd256(_mm_loadu_pd(a + 4)), 0x3);
    const __m256d f = _mm256_fmadd_pd(sf, _mm256_permute4x64_pd(x, exchange(false)), _mm256_mul_pd(cf, x));
    const __m256d m = _mm256_fmadd_pd(sm, _mm256_permute4x64_pd(n, exchange(true)), _mm256_mul_pd(cm, n));
    t.finish(f, m, out);
  }
};

/// Any rotation R (3 x 3, column-major): R x as the sum of R's columns times x's entries.
struct Dense {
  __m256d rf[3], rm[3];
  Translation t;

  VELKOR_WIDE_FN Dense(const double* R, const double* tr) : t(tr) {
    loadRotationColumns(R, rf);
    momentColumns();
  }
  /// From R's columns already in registers (entries in lanes 0-2).
  VELKOR_WIDE_FN Dense(const __m256d (&r)[3], const double* tr) : rf{r[0], r[1], r[2]}, t(tr) { momentColumns(); }
  VELKOR_WIDE_FN void momentColumns() {
    for (int j = 0; j < 3; ++j) rm[j] = _mm256_permute4x64_pd(rf[j], lanes(1, 2, 2, 0));
  }

  VELKOR_WIDE_FN void operator()(const double* a, double* out) const {
    const __m256d f = _mm256_fmadd_pd(rf[2], _mm256_broadcast_sd(a + 2),
                                      _mm256_fmadd_pd(rf[1], _mm256_broadcast_sd(a + 1),
                                                      _mm256_mul_pd(rf[0], _mm256_broadcast_sd(a))));
    const __m256d m = _mm256_fmadd_pd(rm[2], _mm256_broadcast_sd(a + 5),
                                      _mm256_fmadd_pd(rm[1], _mm256_broadcast_sd(a + 4),
                                                      _mm256_mul_pd(rm[0], _mm256_broadcast_sd(a + 3))));
    t.finish(f, m, out);
  }
};

/// dst = Xf src for columns [k0, k1) of src and dst (six doubles each), one at a time; with RowSel, their entries
/// of that row of src also go to row[k * rowStride].
template <int RowSel, typename Action>
VELKOR_WIDE_FN void run(const Action& act, const double* src, double* dst, long k0, long k1, double* row,
                        long rowStride) {
  for (long k = k0; k < k1; ++k) {
    if constexpr (RowSel >= 0) row[k * rowStride] = src[6 * k + RowSel];
    act(src + 6 * k, dst + 6 * k);
  }
}

}  // namespace column

/// Z += (m2, c, I) for two inertias stored as their ten scalars (mass, lever, rotational inertia as Symmetric3
/// stores it), the body of mass m2 = Y[0], centre c and rotational inertia I being in Z's frame: placement::
/// inertiaJoin's operations, with the mass and lever in one register, the rotational inertia in two, Z read and
/// written in those widths (the widths in which the children's steps wrote it), and the parallel-axis terms formed
/// in lanes. In two parts: joinLever, for c in lanes 1-3 of `c` (lane 0 not used), writes Z's mass and lever and
/// gives the parallel-axis terms, then joinRotational adds I (in the lanes of symmetricLanes) and the terms.
VELKOR_WIDE_FN void joinLever(const double* Y, __m256d c, double* Z, __m256d& t03, __m128d& t45) {
  using column::lanes;
  // Mass m1 + m2, lever k (m1 z + m2 c), k = 1 / (m1 + m2), then the parallel-axis terms of d = z - c, scaled
  // by a = m1 m2 k.
  const __m256d one = _mm256_set1_pd(1.0), z0 = _mm256_loadu_pd(Z);
  const __m256d m1 = _mm256_broadcast_sd(Z), m2 = _mm256_broadcast_sd(Y), mm = _mm256_add_pd(m1, m2);
  const __m256d k = _mm256_div_pd(one, _mm256_max_pd(_mm256_set1_pd(std::numeric_limits<double>::epsilon()), mm));
  const __m256d lever = _mm256_mul_pd(k, _mm256_fmadd_pd(m1, z0, _mm256_mul_pd(m2, c)));
  _mm256_storeu_pd(Z, _mm256_blend_pd(lever, mm, 1));
  const __m256d d = _mm256_sub_pd(z0, c), ad = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(m1, m2), k), d);
  // Lanes 1-3: a d_i d_i and a d_i d_(i+1), then the sums of two squares (zz, xx, yy).
  const __m256d sq = _mm256_mul_pd(ad, d), cross = _mm256_mul_pd(ad, _mm256_permute4x64_pd(d, lanes(0, 2, 3, 1)));
  const __m256d sums = _mm256_add_pd(sq, _mm256_permute4x64_pd(sq, lanes(0, 2, 3, 1)));
  // (xx, yx, yy, zx) added, subtracted, added, subtracted; (zy, zz) subtracted, added.
  t03 = _mm256_blend_pd(_mm256_permute4x64_pd(sums, lanes(2, 0, 3, 0)), cross, 0xa);
  t45 = _mm256_castpd256_pd128(_mm256_permute4x64_pd(_mm256_blend_pd(sums, cross, 0x4), lanes(2, 1, 2, 1)));
}
VELKOR_WIDE_FN void joinRotational(__m256d e03, __m128d e45, __m256d t03, __m128d t45, double* Z) {
  const __m256d i03 = _mm256_add_pd(_mm256_loadu_pd(Z + 4), e03);
  const __m128d i45 = _mm_add_pd(_mm_loadu_pd(Z + 8), e45);
  _mm256_storeu_pd(Z + 4, _mm256_fmsubadd_pd(i03, _mm256_set1_pd(1.0), t03));
  _mm_storeu_pd(Z + 8, _mm_addsub_pd(i45, t45));
}

/// Z += X Y for two inertias stored as their ten scalars, X the rotation by (cs, sn) about the coordinate axis K
/// followed by the translation at Rt + 1 (Rt[0], the placement's last rotation entry, is read and not used):
/// placement::inertiaActAdd's operations, c' = R c + t formed in the lever's lanes.
template <int K>
VELKOR_WIDE_FN void joinInertiaAboutAxis(double cs, double sn, const double* Rt, const double* Y, double* Z) {
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  using column::lanes;
  struct Lever {
    // -1 at the lane of i1, 1 at that of i2 (lane 1 + i for lever entry i), 0 at K's and the mass's.
    static constexpr double sign(int lane) { return lane == 1 + i1 ? -1.0 : lane == 1 + i2 ? 1.0 : 0.0; }
    static constexpr int exchange() {
      int d[4] = {0, 1, 2, 3};
      d[1 + i1] = 1 + i2;
      d[1 + i2] = 1 + i1;
      return lanes(d[0], d[1], d[2], d[3]);
    }
  };
  const __m256d one = _mm256_set1_pd(1.0), y0 = _mm256_loadu_pd(Y);
  const __m256d cv = _mm256_blend_pd(_mm256_set1_pd(cs), one, 1 << (1 + K)),
                sv = _mm256_mul_pd(_mm256_set1_pd(sn),
                                   _mm256_setr_pd(0.0, Lever::sign(1), Lever::sign(2), Lever::sign(3)));
  const __m256d c = _mm256_fmadd_pd(sv, _mm256_permute4x64_pd(y0, Lever::exchange()),
                                    _mm256_fmadd_pd(cv, y0, _mm256_loadu_pd(Rt)));
  __m256d t03;
  __m128d t45;
  joinLever(Y, c, Z, t03, t45);
  double e[6];
  placement::rotateSymmetricAboutAxis<K>(cs, sn, Y + 4, e);
  joinRotational(_mm256_setr_pd(e[0], e[1], e[2], e[3]), _mm_setr_pd(e[4], e[5]), t03, t45, Z);
}

/// The same for R = R0 Ra whose columns r turnedRotationColumns formed, t right after R0's last entry: c' = R c + t
/// and I' = R I R^T by columns of four lanes, A = R I and then A R^T = (A Ra^T) R0^T (R0's entries read from the
/// model). Y is loaded in the widths in which joinLever and joinRotational store it and spread to lanes in
/// registers.
template <int K>
VELKOR_WIDE_FN void joinTurnedInertia(const __m256d (&r)[3], const double* R0, double cs, double sn, const double* Y,
                                      double* Z) {
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  const __m256d y0 = _mm256_loadu_pd(Y), il = _mm256_loadu_pd(Y + 4),
                ih = _mm256_castpd128_pd256(_mm_loadu_pd(Y + 8));
  const __m256d c0 = _mm256_permute4x64_pd(y0, 0x55), c1 = _mm256_permute4x64_pd(y0, 0xAA),
                c2 = _mm256_permute4x64_pd(y0, 0xFF);
  // R c moved up a lane, plus t read with R0's last entry in front of it.
  __m256d t03;
  __m128d t45;
  joinLever(Y, _mm256_add_pd(_mm256_permute4x64_pd(timesLanes(r, c0, c1, c2), _MM_SHUFFLE(2, 1, 0, 0)),
                             _mm256_loadu_pd(R0 + 8)),
            Z, t03, t45);
  const __m256d I0 = _mm256_permute4x64_pd(il, 0x00), I1 = _mm256_permute4x64_pd(il, 0x55),
                I2 = _mm256_permute4x64_pd(il, 0xAA), I3 = _mm256_permute4x64_pd(il, 0xFF),
                I4 = _mm256_permute4x64_pd(ih, 0x00), I5 = _mm256_permute4x64_pd(ih, 0x55);
  // The columns of A = R I, then those of A Ra^T (K's stays, the two others mix by (cos, sin)).
  __m256d a[3] = {timesLanes(r, I0, I1, I3), timesLanes(r, I1, I2, I4), timesLanes(r, I3, I4, I5)}, b[3];
  const __m256d cv = _mm256_set1_pd(cs), sv = _mm256_set1_pd(sn);
  b[K] = a[K];
  b[i1] = _mm256_fnmadd_pd(sv, a[i2], _mm256_mul_pd(cv, a[i1]));
  b[i2] = _mm256_fmadd_pd(sv, a[i1], _mm256_mul_pd(cv, a[i2]));
  __m256d e03;
  __m128d e45;
  symmetricLanes(times(b[0], b[1], b[2], R0, R0 + 3, R0 + 6), times(b[0], b[1], b[2], R0 + 1, R0 + 4, R0 + 7),
                 times(b[0], b[1], b[2], R0 + 2, R0 + 5, R0 + 8), e03, e45);
  joinRotational(e03, e45, t03, t45, Z);
}

/// A short run of n force columns (fewer than a group or a few more), one at a time: actOnForceColumns through
/// a dense rotation R (3 x 3, column-major at R), and through the rotation by (c, s) about K.
template <int RowSel>
VELKOR_WIDE_FN void actOnFewForceColumns(const double* R, const double* t, const double* src, double* dst, long n,
                                         double* row, long rowStride) {
  column::run<RowSel>(column::Dense(R, t), src, dst, 0, n, row, rowStride);
}
template <int K, int RowSel>
VELKOR_WIDE_FN void actOnFewForceColumnsAboutAxis(double c, double s, const double* t, const double* src, double* dst,
                                                  long n, double* row, long rowStride) {
  column::run<RowSel>(column::AboutAxis<K>(c, s, t), src, dst, 0, n, row, rowStride);
}

/// The transport to the parent of a revolute joint about K whose fixed placement Jp = (R0, t) is turned (R0
/// column-major, t right after it), R = R0 Ra's columns formed once (turnedRotationColumns) and used from
/// registers: liMi = (R, t) stored as composeAboutAxis stores it (the same bits; not when liMi is null), the
/// composite inertia at Y joined to the parent's at Z (joinTurnedInertia), and the first n force columns of src
/// carried to dst one at a time (a short run; with RowSel, as actOnFewForceColumns).
template <int K, int RowSel>
VELKOR_WIDE_FN void turnedRevoluteTransport(const double* Jp, double cs, double sn, double* liMi, const double* Y,
                                            double* Z, const double* src, double* dst, long n, double* row,
                                            long rowStride) {
  __m256d r[3];
  turnedRotationColumns<K>(Jp, cs, sn, r);
  if (liMi) storePlacement(r, Jp + 9, liMi);
  joinTurnedInertia<K>(r, Jp, cs, sn, Y, Z);
  column::run<RowSel>(column::Dense(r, Jp + 9), src, dst, 0, n, row, rowStride);
}

/// The four entries of x at a, a + stride, a + 2 stride and a + 3 stride.
VELKOR_WIDE_FN void storeLanes(__m256d x, double* a, long stride) {
  const __m128d lo = _mm256_castpd256_pd128(x), hi = _mm256_extractf128_pd(x, 1);
  _mm_storel_pd(a, lo);
  _mm_storeh_pd(a + stride, lo);
  _mm_storel_pd(a + 2 * stride, hi);
  _mm_storeh_pd(a + 3 * stride, hi);
}

/// The four force columns k ... k + 3 of a run of n (see actOnForceColumns), a register per row; with RowSel
/// (0 ... 5), their entries of that row of src also go to row[k * rowStride] ... (a row of M read off the
/// columns while they are in registers); with CopyOut (the streamed passes, which may hold the rows in a
/// row-major buffer) and rowStride 1, to row[k] ... row[k + 3] in one store.
template <int RowSel, bool CopyOut = false, typename Rotation>
VELKOR_WIDE_FN void actOnFourForceColumns(const Rotation& rot, const __m256d (&p)[3], const double* src, double* dst,
                                          long k, long n, double* row, long rowStride, double* out = nullptr) {
  // Rows 0-2 the force, 3-5 the moment: y = (R f, R n + t x R f).
  __m256d x[6], y[6];
  loadSixRows<CopyOut>(src + 6 * k, x, CopyOut ? out + 6 * k : nullptr);
  if constexpr (RowSel >= 0) {
    if (CopyOut && rowStride == 1)
      _mm256_storeu_pd(row + k, x[RowSel]);
    else
      storeLanes(x[RowSel], row + k * rowStride, rowStride);
  }
  rot.rows(x, y);
  rot.rows(x + 3, y + 3);
  y[3] = _mm256_fnmadd_pd(p[2], y[1], _mm256_fmadd_pd(p[1], y[2], y[3]));
  y[4] = _mm256_fnmadd_pd(p[0], y[2], _mm256_fmadd_pd(p[2], y[0], y[4]));
  y[5] = _mm256_fnmadd_pd(p[1], y[0], _mm256_fmadd_pd(p[0], y[1], y[5]));
  // The lines to be written 2 KB further on, asked for ahead: for a deep chain the force sets exceed the
  // caches, and the stores would wait for each line in turn.
  if (k + 48 <= n)
    for (int l = 0; l < 24; l += 8) __builtin_prefetch(dst + 6 * (k + 43) + l, 1, 3);
  storeSixRows(dst + 6 * k, y);
}

/// dst = Xf src for n force columns of six contiguous doubles each (src and dst apart), Xf the action on
/// forces of X = (R, t): (R f, R n + t x R f). Four columns at a time with a register per row (R and t
/// broadcast once for the run), the first few one by one (`one`, the same action on single columns). The passes
/// call it out of line (wideCallOutOfLine), once per run of columns. With Ahead, the `aheadSize` doubles at
/// `ahead` (the run the caller writes next) are asked for alongside, a line for each line written: a deep
/// chain's force sets exceed the caches, and the next run's stores then find their lines instead of waiting
/// for each in turn after this run's arithmetic. Without it the run costs nothing for the asks (the short runs
/// of small models). With `out` (CopyOut), the columns of src as they are read also go to out by stores past
/// the caches (streamDoubles), src and dst then being allowed to be one.
template <bool Ahead, int RowSel, bool CopyOut = false, typename Rotation, typename OneColumn>
VELKOR_WIDE_FN void forceColumnsRun(const Rotation& rot, const OneColumn& one, const double* t, const double* src,
                                    double* dst, long n, double* ahead, long aheadSize, double* row, long rowStride,
                                    double* out = nullptr) {
  __m256d p[3];
  for (int k = 0; k < 3; ++k) p[k] = _mm256_broadcast_sd(t + k);
  // The few columns beyond a multiple of four come first, and the groups of four end at the run's end: the
  // runs of a chain's joints all end at its last column, so that a parent's group loads fall on its child's
  // group stores just made, each load on one store.
  const long head = n % 4;
  if constexpr (CopyOut) streamDoubles(src, out, 6 * head);
  column::run<RowSel>(one, src, dst, 0, head, row, rowStride);
  if constexpr (Ahead)
    for (long l = 0; l < 6 * head && l < aheadSize; l += 8) __builtin_prefetch(ahead + l, 1, 3);
  long k = head;
  for (; k + 4 <= n; k += 4) {
    actOnFourForceColumns<RowSel, CopyOut>(rot, p, src, dst, k, n, row, rowStride, out);
    if constexpr (Ahead)
      if (6 * k < aheadSize)
        for (int l = 0; l < 24; l += 8) __builtin_prefetch(ahead + 6 * k + l, 1, 3);
  }
  if constexpr (Ahead)
    for (long l = 6 * k; l < aheadSize; l += 8) __builtin_prefetch(ahead + l, 1, 3);
}

/// The same for a dense rotation R (3 x 3, column-major at R), and for the rotation by (c, s) about K; with
/// RowSel, row RowSel of src also goes to row[0], row[rowStride], ...
/// With `out` (not null, at 16 bytes' alignment), src's columns also go to out as forceColumnsRun copies them.
template <int RowSel>
VELKOR_WIDE_FN void actOnForceColumns(const double* R, const double* t, const double* src, double* dst, long n,
                                      double* row, long rowStride, double* out) {
  if (out)
    forceColumnsRun<false, RowSel, true>(DenseRotation(R), column::Dense(R, t), t, src, dst, n, nullptr, 0, row,
                                         rowStride, out);
  else
    forceColumnsRun<false, RowSel>(DenseRotation(R), column::Dense(R, t), t, src, dst, n, nullptr, 0, row,
                                   rowStride);
}
template <int K, int RowSel>
VELKOR_WIDE_FN void actOnForceColumnsAboutAxis(double c, double s, const double* t, const double* src, double* dst,
                                               long n, double* ahead, long aheadSize, double* row, long rowStride,
                                               double* out) {
  const AxisRotation<K> rot(c, s);
  const column::AboutAxis<K> one(c, s, t);
  if (out)
    forceColumnsRun<false, RowSel, true>(rot, one, t, src, dst, n, nullptr, 0, row, rowStride, out);
  else if (aheadSize > 0)
    forceColumnsRun<true, RowSel>(rot, one, t, src, dst, n, ahead, aheadSize, row, rowStride);
  else
    forceColumnsRun<false, RowSel>(rot, one, t, src, dst, n, nullptr, 0, row, rowStride);
}

}  // namespace wide
}  // namespace internal
}  // namespace velkor

#endif
