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
// an infinity gives NaN). Only plain IEEE double additions and products are written: no fused multiply-add,
// no tables, no branch but the range check (the quadrant is applied with bit operations). The exact-error
// steps rely on the compiler keeping the order of the operations, as it does without -ffast-math.
// The lane forms below are compiled with contraction off and give the baseline build's one-angle bits in
// every lane. The one-angle function, inlined into code compiled for FMA (the passes' wide copies), may have
// a product and a sum fused by the compiler: its last bit can then differ from the baseline build's, the
// result staying within one ulp (worst 0.81 ulp over two million angles of every hard family).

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
namespace lanes {
typedef double Double4 __attribute__((vector_size(32)));
typedef std::uint64_t Bits4 __attribute__((vector_size(32)));
typedef double Double8 __attribute__((vector_size(64)));
typedef std::uint64_t Bits8 __attribute__((vector_size(64)));

/// ax = |x| lane by lane (B: the lanes' bits).
template <typename B, typename V>
inline __attribute__((always_inline)) void magnitude(const V& x, V& ax) {
  ax = (V)((B)x & ~(B{} + (std::uint64_t(1) << 63)));
}

/// (sin x[k], cos x[k]) by sinCos at out[k] for k < n: the lanes' way out when an angle lies beyond the reduced
/// range or is NaN, kept out of the lanes' functions.
__attribute__((noinline, cold)) inline void sinCosEach(const double* x, double* const* out, int n) {
  for (int k = 0; k < n; ++k) sinCos(x[k], out[k][0], out[k][1]);
}

/// p = the degree-5 series of sinCos with coefficients a, in its order of evaluation.
template <typename V>
inline __attribute__((always_inline)) void series(const double (&a)[6], const V& z, const V& z2, const V& z4, V& p) {
  const V p01 = a[0] + z * a[1];
  const V p23 = a[2] + z * a[3];
  const V p45 = a[4] + z * a[5];
  p = (p01 + z2 * p23) + z4 * p45;
}

/// sinCos's operations in its order on each lane of x (V of doubles, B of their bits), every |x| within the
/// reduced range. Its callers are compiled without fused multiply-adds, which would change the roundings that
/// the exact-error steps count on.
template <typename V, typename B>
inline __attribute__((always_inline)) void sinCosInRange(const V& x, V& s, V& c) {
  using namespace sincos_constants;
  const B signBit = B{} + (std::uint64_t(1) << 63);
  V ax;
  magnitude<B>(x, ax);
  // The shifted quotient holds k in the low bits of its significand (its unit is 1): k mod 4 is read there.
  const V shifted = ax * kTwoOverPi + kRoundShift;
  const V k = shifted - kRoundShift;
  const V y1 = ax - k * kPio2_1;
  const V w2 = k * kPio2_2;
  const V t = y1 - w2;
  const V e = (y1 - t) - w2;
  const V w3 = k * kPio2_3;
  const V rHi = t - w3;
  const V rLo = ((t - rHi) - w3) + e;

  const V z = rHi * rHi;
  const V z2 = z * z;
  const V z4 = z2 * z2;
  const V hz = 0.5 * z;
  V ps, pc;
  series(kSinSeries, z, z2, z4, ps);
  series(kCosSeries, z, z2, z4, pc);
  const V sr = rHi + ((rHi * z) * ps + (rLo - hz * rLo));
  const V w = 1.0 - hz;
  const V cr = w + (((1.0 - w) - hz) + (z2 * pc - rHi * rLo));

  // The quadrant as in sinCos, on the bits of the lanes.
  const B q = (B)shifted;
  const B sBits = (B)sr, cBits = (B)cr;
  const B swapped = (sBits ^ cBits) & (B{} - (q & 1));
  const B sinSign = ((q & 2) << 62) ^ ((B)x & signBit);
  const B cosSign = ((q + 1) & 2) << 62;
  s = (V)(sBits ^ swapped ^ sinSign);
  c = (V)(cBits ^ swapped ^ cosSign);
}

/// sinCosInRange of the lanes of x, (sin x[k], cos x[k]) stored as a pair at out[k].
template <typename V, typename B>
inline __attribute__((always_inline)) void sinCosPairs(const V& x, double* const* out) {
  V s, c;
  sinCosInRange<V, B>(x, s, c);
  for (int k = 0; k < int(sizeof(V) / sizeof(double)); ++k) storePair(out[k], s[k], c[k]);
}
}  // namespace lanes
}  // namespace internal

/// The sines and cosines of four angles at once, for processors with AVX2: (sin x[k], cos x[k]) stored as a
/// pair at out[k], with exactly the bits of sinCos(x[k]). The lanes run sinCos's operations in its order; the
/// function is kept out of line and compiled without FMA, so that no caller built for fused multiply-adds can
/// fuse its products and sums. When an angle lies beyond the reduced range (or is NaN), all four go through
/// sinCos.
__attribute__((target("avx2"), noinline)) inline void sinCos4(const double* x, double* const* out) {
  using namespace internal::lanes;
  const Double4 xv = Double4(_mm256_loadu_pd(x));
  Double4 ax;
  magnitude<Bits4>(xv, ax);
  if (__builtin_expect(
          _mm256_movemask_pd(_mm256_cmp_pd(__m256d(ax), _mm256_set1_pd(kSinCosReducedBound), _CMP_LE_OQ)) != 15, 0)) {
    sinCosEach(x, out, 4);
    return;
  }
  sinCosPairs<Double4, Bits4>(xv, out);
}

/// The same for eight angles, for processors with AVX-512F/DQ: one call where two of sinCos4 would take twice
/// its instructions. AVX-512F holds fused multiply-adds of its own, so contraction is switched off for this
/// function rather than left to the instruction set.
__attribute__((target("avx512f,avx512dq"), optimize("fp-contract=off"), noinline)) inline void sinCos8(
    const double* x, double* const* out) {
  using namespace internal::lanes;
  const Double8 xv = Double8(_mm512_loadu_pd(x));
  Double8 ax;
  magnitude<Bits8>(xv, ax);
  if (__builtin_expect(_mm512_cmp_pd_mask(__m512d(ax), _mm512_set1_pd(kSinCosReducedBound), _CMP_LE_OQ) != 0xff, 0)) {
    sinCosEach(x, out, 8);
    return;
  }
  sinCosPairs<Double8, Bits8>(xv, out);
}
#endif

}  // namespace math
}  // namespace velkor
