// The fast sine and cosine against the long double functions of the C library, at random angles, at and
// next to multiples of pi/4 (where the argument reduction cancels), at tiny and special values.
#include <gtest/gtest.h>

#include <math.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "velkor/math/sincos.hpp"

namespace math_sincos_tests {

const long double kPio4 = 0.785398163397448309615660845819875721L;  // long double nearest pi/4

// |got - ref| in units of the last place of the double nearest ref (the gap below it at a power of two
// counts as the unit, subnormal spacing at the bottom).
double ulpError(double got, long double ref) {
  const double d = static_cast<double>(ref);
  const double unit = d == 0.0 ? std::numeric_limits<double>::denorm_min()
                               : std::fmax(std::ldexp(1.0, std::ilogb(d) - 52), std::numeric_limits<double>::denorm_min());
  return static_cast<double>(std::fabs(static_cast<long double>(got) - ref) / unit);
}

void appendUniform(std::vector<double>& xs, double bound, int count, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(-bound, bound);
  for (int i = 0; i < count; ++i) xs.push_back(dist(gen));
}

// The doubles nearest m pi/4 and `steps` neighbours on each side, for both signs.
void appendNearMultiplesOfPio4(std::vector<double>& xs, long long m, int steps) {
  const double centre = static_cast<double>(m * kPio4);
  double up = centre, down = centre;
  for (int i = 0; i <= steps; ++i) {
    for (double v : {up, down}) {
      xs.push_back(v);
      xs.push_back(-v);
    }
    up = std::nextafter(up, HUGE_VAL);
    down = std::nextafter(down, -HUGE_VAL);
  }
}

std::vector<double> randomAngles() {
  std::vector<double> xs;
  appendUniform(xs, 1.0, 100000, 1);
  appendUniform(xs, 10.0, 300000, 2);
  appendUniform(xs, 1e4, 300000, 3);
  appendUniform(xs, velkor::math::kSinCosReducedBound, 100000, 4);
  return xs;
}

std::vector<double> anglesNearMultiplesOfPio4() {
  std::vector<double> xs;
  for (long long m = 1; m <= 400; ++m) appendNearMultiplesOfPio4(xs, m, 3);  // |x| < 315
  // Further out up to the end of the reduced range, every 997th multiple.
  for (long long m = 401; m * kPio4 < velkor::math::kSinCosReducedBound; m += 997) appendNearMultiplesOfPio4(xs, m, 2);
  // 29 2^j pi/2: the doubles closest to a multiple of pi/2 below 1e5 (|x - k pi/2| ~ 6e-19 2^j).
  for (long long m = 58; m * kPio4 < velkor::math::kSinCosReducedBound; m *= 2) appendNearMultiplesOfPio4(xs, m, 1);
  return xs;
}

std::vector<double> tinyAndLargeAngles() {
  const double dmin = std::numeric_limits<double>::denorm_min();
  std::vector<double> xs = {0.0,    -0.0,   dmin,   1e-310, 1e-300, std::numeric_limits<double>::min(),
                            1e-160, 1e-20,  1e-8,   1e-5,   0x1p-26, 0x1p-13,
                            1e5,    std::nextafter(1e5, 0.0),        std::nextafter(1e5, HUGE_VAL),
                            1e6,    1e20,   1e300,  std::numeric_limits<double>::max()};
  const std::size_t n = xs.size();
  for (std::size_t i = 0; i < n; ++i) xs.push_back(-xs[i]);
  return xs;
}

struct Family {
  const char* name;
  std::vector<double> (*angles)();
};

const Family kFamilies[] = {{"random", randomAngles},
                            {"near multiples of pi/4", anglesNearMultiplesOfPio4},
                            {"tiny and large", tinyAndLargeAngles}};

// Each result within one ulp of sinl / cosl (relative, down to the smallest sines at the doubles nearest a
// multiple of pi), s^2 + c^2 within 2 ulp of 1, and x -> -x giving exactly (-s, c).
TEST(SinCos, WithinOneUlpOfTheLongDoubleFunctions) {
  for (const Family& family : kFamilies) {
    double worstSin = 0, worstCos = 0, worstNorm = 0;
    for (const double x : family.angles()) {
      double s, c;
      velkor::math::sinCos(x, s, c);
      const double es = ulpError(s, sinl(static_cast<long double>(x)));
      const double ec = ulpError(c, cosl(static_cast<long double>(x)));
      ASSERT_LE(es, 1.0) << family.name << " sin at x = " << std::hexfloat << x;
      ASSERT_LE(ec, 1.0) << family.name << " cos at x = " << std::hexfloat << x;
      worstSin = std::fmax(worstSin, es);
      worstCos = std::fmax(worstCos, ec);

      const long double norm = static_cast<long double>(s) * s + static_cast<long double>(c) * c - 1.0L;
      const double normUlps = static_cast<double>(std::fabs(norm) / 0x1p-52L);
      ASSERT_LE(normUlps, 2.0) << family.name << " at x = " << std::hexfloat << x;
      worstNorm = std::fmax(worstNorm, normUlps);

      double sm, cm;
      velkor::math::sinCos(-x, sm, cm);
      ASSERT_EQ(sm, -s) << std::hexfloat << x;
      ASSERT_EQ(std::signbit(sm), !std::signbit(s)) << std::hexfloat << x;
      ASSERT_EQ(cm, c) << std::hexfloat << x;
    }
    std::printf("  %-24s worst error: sin %.3f ulp, cos %.3f ulp, s^2 + c^2 - 1: %.3f ulp\n", family.name, worstSin,
                worstCos, worstNorm);
  }
}

// Values that must come out exactly: signed zero, 1, the argument itself for sines of tiny angles, and the
// C library's results (NaN for NaN and infinities) beyond the reduced range.
TEST(SinCos, SpecialValuesAreExact) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x, s, c;
  };
  const Case exact[] = {{0.0, 0.0, 1.0},           {-0.0, -0.0, 1.0},     {1e-300, 1e-300, 1.0},
                        {-1e-300, -1e-300, 1.0},   {1e-310, 1e-310, 1.0}, {-4.9e-324, -4.9e-324, 1.0},
                        {0x1p-30, 0x1p-30, 1.0},   {nan, nan, nan},       {inf, nan, nan},
                        {-inf, nan, nan}};
  for (const Case& k : exact) {
    double s, c;
    velkor::math::sinCos(k.x, s, c);
    for (const auto& [got, want] : {std::pair<double, double>(s, k.s), std::pair<double, double>(c, k.c)}) {
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << k.x;
      } else {
        EXPECT_EQ(got, want) << k.x;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << k.x;
      }
    }
  }
  for (const double x : {std::nextafter(velkor::math::kSinCosReducedBound, HUGE_VAL), -1e6, 1e20, 1e300}) {
    double s, c;
    velkor::math::sinCos(x, s, c);
    EXPECT_EQ(s, std::sin(x)) << x;
    EXPECT_EQ(c, std::cos(x)) << x;
  }
}

#if VELKOR_SINCOS4
std::uint64_t bitsOf(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// Four and eight angles at once give the bits of one at a time, every angle of every family in every lane (the
// windows of the tiny and large angles mix angles beyond the reduced range, NaN-free, with angles in it; the
// specials at the end put NaN and the infinities in every lane of a window).
TEST(SinCos, SeveralAtOnceGiveTheBitsOfOneAtATime) {
  struct Width {
    int lanes;
    void (*function)(const double*, double* const*);
    bool supported;
  };
  const Width widths[] = {
      {4, velkor::math::sinCos4, bool(__builtin_cpu_supports("avx2"))},
      {8, velkor::math::sinCos8, __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")}};
  std::vector<double> xs;
  for (const Family& family : kFamilies) {
    const std::vector<double> more = family.angles();
    xs.insert(xs.end(), more.begin(), more.end());
  }
  for (const double special : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 0.5, -2.0, 3.0, -0.0, 0.0, 1.0, -1.0})
    xs.push_back(special);
  int tested = 0;
  for (const Width& width : widths) {
    if (!width.supported) continue;
    ++tested;
    const int n = width.lanes;
    for (std::size_t j = 0; j + std::size_t(n) <= xs.size(); ++j) {
      double pairs[8][2];
      double* out[8];
      for (int k = 0; k < 8; ++k) out[k] = pairs[k];
      width.function(&xs[j], out);
      for (int k = 0; k < n; ++k) {
        double s, c;
        velkor::math::sinCos(xs[j + k], s, c);
        ASSERT_EQ(bitsOf(pairs[k][0]), bitsOf(s)) << n << " lanes, sin, lane " << k << ", x = " << std::hexfloat
                                                  << xs[j + k];
        ASSERT_EQ(bitsOf(pairs[k][1]), bitsOf(c)) << n << " lanes, cos, lane " << k << ", x = " << std::hexfloat
                                                  << xs[j + k];
      }
    }
  }
  if (tested == 0) GTEST_SKIP() << "the processor has no AVX2";
}
#endif

}  // namespace math_sincos_tests
