#pragma once
// Sine and cosine of one double together, without a call into the C library for the angles joints meet.
//
// |x| is reduced to r = |x| - k pi/2 with k the nearest integer to |x| 2/pi, r carried as rHi + rLo; a
// series on |r| <= pi/4 then gives sin r and cos r, which k mod 4 swaps and negates, and sin takes the
// sign of x back (sin is odd, cos even), so sin(-0) == -0. pi/2 is split Cody-Waite style into
//   kPio2_1 (31 significant bits) + kPio2_2 (32 bits) + kPio2_3 (53 bits),
// the first two short enough that k kPio2_1 and k kPio2_2 are exact for k < 2^21. The three constants were
// derived from pi to 400 bits (Machin's formula in integer arithmetic, checked in Python with `fractions`):
// kPio2_1 is pi/2 rounded to 33 bits, kPio2_2 the remainder rounded to 33 bits, kPio2_3 the remainder after
// that rounded to a double; what is left over is about 1.0e-37.
//
// Accuracy: up to |x| = kSinCosReducedBound (k <= 63662 < 2^16) the reduction error is below 2^-56 of r even
// at the doubles closest to a multiple of pi/2 (the worst below 1e5 is 29 pi/2 ~ 45.553093477052, where
// |r| ~ 6.2e-19), found by scanning every k up to 2^16 with exact rationals. The polynomials (sin to r^13,
// cos to r^14) are minimax fits whose errors on |r| <= pi/4 are below 2^-58 relative; the last additions
// are arranged so that the results stay within one ulp of the true values.
// Beyond the bound, and for NaN and infinities, the C library computes the result (NaN in gives NaN out,
// an infinity gives NaN). Only plain IEEE double additions and products are used: no fused multiply-add,
// no tables, no branch but the range check (the quadrant is applied with bit operations). The exact-error
// steps rely on the compiler keeping the order of the operations, as it does without -ffast-math.

#include <math.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "velkor/math/pair.hpp"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VELKOR_SINCOS4 1
#else
#define VELKOR_SINCOS4 0
#endif

namespace velkor {
namespace math {

/// Largest |x| reduced here; larger arguments, NaN and infinities go to the C library.
inline constexpr double kSinCosReducedBound = 1e5;

namespace internal {

inline std::uint64_t bitsOf(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline double fromBits(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

inline void libmSinCos(double x, double& s, double& c) {
#if defined(__GLIBC__)
  ::sincos(x, &s, &c);
#else
  s = std::sin(x);
  c = std::cos(x);
#endif
}

namespace sincos_constants {
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
inline constexpr double kPio2_1 = 0x1.921fb54400000p+0;
inline constexpr double kPio2_2 = 0x1.0b4611a600000p-34;
inline constexpr double kPio2_3 = 0x1.3198a2e037073p-69;
inline constexpr double kRoundShift = 0x1.8p52;  // adding and removing it rounds to the nearest integer
// sin r = r + r^3 ps(z) and cos r = 1 - z/2 + z^2 pc(z), z = r^2, with ps and pc of degree 5: minimax fits on
// |r| <= pi/4 whose errors stay below 2^-58 relative (two terms fewer each than the Taylor series of the
// same accuracy).
inline constexpr double kSinSeries[6] = {-0x1.5555555555549p-3,  0x1.111111110f8a6p-7,  -0x1.a01a019c161d5p-13,
                                         0x1.71de357b1fe7dp-19,  -0x1.ae5e68a2b9cebp-26, 0x1.5d93a5acfd57cp-33};
inline constexpr double kCosSeries[6] = {0x1.555555555554cp-5,   -0x1.6c16c16c15177p-10, 0x1.a01a019cb1590p-16,
                                         -0x1.27e4f809c52adp-22, 0x1.1ee9ebdb4b1c4p-29,  -0x1.8fae9be8838d4p-37};
}  // namespace sincos_constants

}  // namespace internal

/// s = sin x and c = cos x, each within one ulp of the true value.
inline void sinCos(double x, double& s, double& c) {
  const double ax = std::fabs(x);
  if (__builtin_expect(!(ax <= kSinCosReducedBound), 0)) {  // also NaN
    internal::libmSinCos(x, s, c);
    return;
  }

  using namespace internal::sincos_constants;
  // Reduction. y1 is exact (k kPio2_1 is exact and close to ax); w2 is exact; t = y1 - w2 rounds only when
  // |t| >= 2^-13, and then |y1| > |w2| so e is its exact rounding error.
  const double k = (ax * kTwoOverPi + kRoundShift) - kRoundShift;
  const double y1 = ax - k * kPio2_1;
  const double w2 = k * kPio2_2;
  const double t = y1 - w2;
  const double e = (y1 - t) - w2;
  const double w3 = k * kPio2_3;
  const double rHi = t - w3;
  const double rLo = ((t - rHi) - w3) + e;

  // Series in z = r^2, evaluated in Estrin's scheme (pairs, then z^2, then z^4) rather than Horner's: the
  // chain of dependent operations is half as long, and the higher terms are too small for the different
  // order of the roundings to show.
  const double z = rHi * rHi;
  const double z2 = z * z;
  const double z4 = z2 * z2;
  const double hz = 0.5 * z;
  // Both series (kSinSeries, kCosSeries) are evaluated side by side, sin in the first lane and cos in the
  // second: the same operations in the same order as one at a time, at half the instructions.
  typedef math::Pair Pair;
  const Pair zz = {z, z}, zz2 = {z2, z2}, zz4 = {z4, z4};
  auto coefficients = [](int j) { return Pair{kSinSeries[j], kCosSeries[j]}; };
  const Pair p01 = coefficients(0) + zz * coefficients(1);
  const Pair p23 = coefficients(2) + zz * coefficients(3);
  const Pair p45 = coefficients(4) + zz * coefficients(5);
  const Pair p = (p01 + zz2 * p23) + zz4 * p45;
  const double ps = p[0], pc = p[1];
  // sin(rHi + rLo) = sin rHi + rLo cos rHi, with cos rHi ~ 1 - z/2 at the size of rLo.
  const double sr = rHi + ((rHi * z) * ps + (rLo - hz * rLo));
  // cos(rHi + rLo) = cos rHi - rLo sin rHi; 1 - hz is formed with its rounding error kept.
  const double w = 1.0 - hz;
  const double cr = w + (((1.0 - w) - hz) + (z2 * pc - rHi * rLo));

  // Quadrant k mod 4: (sin, cos) of x = (sr, cr), (cr, -sr), (-sr, -cr), (-cr, sr); then sin takes the sign
  // of x.
  const std::uint64_t q = static_cast<std::uint64_t>(static_cast<std::int64_t>(k));
  // The swap is done on the bits (an all-ones mask for odd k): a conditional move would be compiled as a
  // branch, which random angles mispredict half of the time.
  const std::uint64_t sBits = internal::bitsOf(sr), cBits = internal::bitsOf(cr);
  const std::uint64_t swapped = (sBits ^ cBits) & (std::uint64_t(0) - (q & 1));
  const std::uint64_t signBit = std::uint64_t(1) << 63;
  const std::uint64_t sinSign = ((q & 2) << 62) ^ (internal::bitsOf(x) & signBit);
  const std::uint64_t cosSign = ((q + 1) & 2) << 62;
  s = internal::fromBits(sBits ^ swapped ^ sinSign);
  c = internal::fromBits(cBits ^ swapped ^ cosSign);
}

#if VELKOR_SINCOS4
namespace internal {
namespace four {
// The lane operations of sinCos4 (a lambda would not take its target's instruction set).
#define VELKOR_SINCOS4_FN inline __attribute__((target("avx2"), always_inline))
VELKOR_SINCOS4_FN __m256d all(double v) { return _mm256_set1_pd(v); }
VELKOR_SINCOS4_FN __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
VELKOR_SINCOS4_FN __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
VELKOR_SINCOS4_FN __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
/// The degree-5 series of sinCos with coefficients a, in its order of evaluation.
VELKOR_SINCOS4_FN __m256d series(const double (&a)[6], __m256d z, __m256d z2, __m256d z4) {
  const __m256d p01 = add(all(a[0]), mul(z, all(a[1])));
  const __m256d p23 = add(all(a[2]), mul(z, all(a[3])));
  const __m256d p45 = add(all(a[4]), mul(z, all(a[5])));
  return add(add(p01, mul(z2, p23)), mul(z4, p45));
}
#undef VELKOR_SINCOS4_FN
}  // namespace four
}  // namespace internal

/// The sines and cosines of four angles at once, for processors with AVX2: (sin x[k], cos x[k]) stored as a
/// pair at out[k], with exactly the bits of sinCos(x[k]). The lanes run sinCos's operations in its order; the
/// function is kept out of line and compiled without FMA, so that no caller built for fused multiply-adds can
/// fuse its products and sums (which would change the roundings its exact-error steps count on). When an
/// angle lies beyond the reduced range (or is NaN), all four go through sinCos.
__attribute__((target("avx2"), noinline)) inline void sinCos4(const double* x, double* const* out) {
  using namespace internal::sincos_constants;
  using namespace internal::four;
  const __m256d xv = _mm256_loadu_pd(x);
  const __m256d signBit = all(-0.0);
  const __m256d ax = _mm256_andnot_pd(signBit, xv);
  if (__builtin_expect(_mm256_movemask_pd(_mm256_cmp_pd(ax, all(kSinCosReducedBound), _CMP_LE_OQ)) != 15, 0)) {
    for (int k = 0; k < 4; ++k) sinCos(x[k], out[k][0], out[k][1]);
    return;
  }
  // The shifted quotient holds k in the low bits of its significand (its unit is 1): k mod 4 is read there.
  const __m256d shifted = add(mul(ax, all(kTwoOverPi)), all(kRoundShift));
  const __m256d k = sub(shifted, all(kRoundShift));
  const __m256d y1 = sub(ax, mul(k, all(kPio2_1)));
  const __m256d w2 = mul(k, all(kPio2_2));
  const __m256d t = sub(y1, w2);
  const __m256d e = sub(sub(y1, t), w2);
  const __m256d w3 = mul(k, all(kPio2_3));
  const __m256d rHi = sub(t, w3);
  const __m256d rLo = add(sub(sub(t, rHi), w3), e);

  const __m256d z = mul(rHi, rHi);
  const __m256d z2 = mul(z, z);
  const __m256d z4 = mul(z2, z2);
  const __m256d hz = mul(all(0.5), z);
  const __m256d ps = series(kSinSeries, z, z2, z4), pc = series(kCosSeries, z, z2, z4);
  const __m256d sr = add(rHi, add(mul(mul(rHi, z), ps), sub(rLo, mul(hz, rLo))));
  const __m256d w = sub(all(1.0), hz);
  const __m256d cr = add(w, add(sub(sub(all(1.0), w), hz), sub(mul(z2, pc), mul(rHi, rLo))));

  // The quadrant as in sinCos, on the bits of the four lanes.
  const __m256i q = _mm256_castpd_si256(shifted);
  const __m256i one = _mm256_set1_epi64x(1), two = _mm256_set1_epi64x(2);
  const __m256i sBits = _mm256_castpd_si256(sr), cBits = _mm256_castpd_si256(cr);
  const __m256i swapped = _mm256_and_si256(_mm256_xor_si256(sBits, cBits),
                                           _mm256_sub_epi64(_mm256_setzero_si256(), _mm256_and_si256(q, one)));
  const __m256i sinSign = _mm256_xor_si256(_mm256_slli_epi64(_mm256_and_si256(q, two), 62),
                                           _mm256_castpd_si256(_mm256_and_pd(xv, signBit)));
  const __m256i cosSign = _mm256_slli_epi64(_mm256_and_si256(_mm256_add_epi64(q, one), two), 62);
  const __m256d sv = _mm256_castsi256_pd(_mm256_xor_si256(_mm256_xor_si256(sBits, swapped), sinSign));
  const __m256d cv = _mm256_castsi256_pd(_mm256_xor_si256(_mm256_xor_si256(cBits, swapped), cosSign));

  // (s0, c0, s2, c2) and (s1, c1, s3, c3), each half one angle's pair.
  const __m256d even = _mm256_unpacklo_pd(sv, cv), odd = _mm256_unpackhi_pd(sv, cv);
  _mm_storeu_pd(out[0], _mm256_castpd256_pd128(even));
  _mm_storeu_pd(out[1], _mm256_castpd256_pd128(odd));
  _mm_storeu_pd(out[2], _mm256_extractf128_pd(even, 1));
  _mm_storeu_pd(out[3], _mm256_extractf128_pd(odd, 1));
}
#endif

}  // namespace math
}  // namespace velkor
