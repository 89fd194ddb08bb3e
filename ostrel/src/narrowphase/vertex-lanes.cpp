// The four-wide vertex scan, compiled for processors with 256-bit vectors and picked at run time: the
// library itself is built for the baseline instruction set.
#include "ostrel/narrowphase/vertex-lanes.hpp"

#include <cmath>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define OSTREL_VERTEX_LANES 1
#endif

namespace ostrel {
namespace details {

#ifdef OSTREL_VERTEX_LANES
namespace {

bool haveLanes() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

// No fused multiply-add in this target: the products and sums must round as the plain scan's do.
__attribute__((target("avx2"), always_inline)) inline __m256d dotBlock(const double* p, __m256d dx, __m256d dy,
                                                                      __m256d dz) {
  const __m256d xy = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(p), dx), _mm256_mul_pd(_mm256_loadu_pd(p + 4), dy));
  return _mm256_add_pd(xy, _mm256_mul_pd(_mm256_loadu_pd(p + 8), dz));
}

__attribute__((target("avx2"))) int scanBlocks(const double* b, int nblocks, const Vec3s& dir) {
  const __m256d dx = _mm256_set1_pd(dir[0]), dy = _mm256_set1_pd(dir[1]), dz = _mm256_set1_pd(dir[2]);
  const __m256d step = _mm256_set1_pd(4);
  __m256d best = dotBlock(b, dx, dy, dz);
  __m256d index = _mm256_set_pd(3, 2, 1, 0), best_index = index;
  __m256d unordered = _mm256_cmp_pd(best, best, _CMP_UNORD_Q);
  for (int k = 1; k < nblocks; ++k) {
    index = _mm256_add_pd(index, step);
    const __m256d v = dotBlock(b + 12 * k, dx, dy, dz);
    // Strictly greater: within a lane the first of equal values stays, as in the plain scan.
    const __m256d greater = _mm256_cmp_pd(v, best, _CMP_GT_OQ);
    unordered = _mm256_or_pd(unordered, _mm256_cmp_pd(v, v, _CMP_UNORD_Q));
    best = _mm256_max_pd(v, best);  // v where v > best, as `greater` says
    best_index = _mm256_blendv_pd(best_index, index, greater);
  }
  if (_mm256_movemask_pd(unordered)) return -1;
  // The largest value in every lane, then the lowest index among the lanes that hold it: no branch on
  // which lane wins, which is as good as random from one direction to the next.
  __m256d top = _mm256_max_pd(best, _mm256_permute2f128_pd(best, best, 1));
  top = _mm256_max_pd(top, _mm256_permute_pd(top, 5));
  __m256d at = _mm256_blendv_pd(_mm256_set1_pd(4.0 * nblocks), best_index, _mm256_cmp_pd(best, top, _CMP_EQ_OQ));
  at = _mm256_min_pd(at, _mm256_permute2f128_pd(at, at, 1));
  at = _mm256_min_pd(at, _mm256_permute_pd(at, 5));
  if (!std::isfinite(_mm256_cvtsd_f64(top))) return -1;
  return int(_mm256_cvtsd_f64(at));
}

/// Each four vertices x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3 as the block x0..x3 | y0..y3 | z0..z3.
__attribute__((target("avx2"))) void transposeBlocks(const double* in, int nblocks, double* out) {
  for (int b = 0; b < nblocks; ++b, in += 12, out += 12) {
    const __m256d r0 = _mm256_loadu_pd(in), r1 = _mm256_loadu_pd(in + 4), r2 = _mm256_loadu_pd(in + 8);
    const __m256d xy02 = _mm256_permute2f128_pd(r0, r1, 0x30);  // x0 y0 x2 y2
    const __m256d zx13 = _mm256_permute2f128_pd(r0, r2, 0x21);  // z0 x1 z2 x3
    const __m256d yz13 = _mm256_permute2f128_pd(r1, r2, 0x30);  // y1 z1 y3 z3
    _mm256_storeu_pd(out, _mm256_blend_pd(xy02, zx13, 0xA));
    _mm256_storeu_pd(out + 4, _mm256_shuffle_pd(xy02, yz13, 0x5));
    _mm256_storeu_pd(out + 8, _mm256_blend_pd(zx13, yz13, 0xA));
  }
}

}  // namespace

void VertexLanes::fill(const ConvexBase& c) {
  count = 0;
  if (!haveLanes()) return;
  // A polytope that climbs, or a bad vertex list (left to the plain search, which reports it), is not held.
  if (c.supportClimbs() || !c.points || c.num_points == 0 || c.num_points > c.points->size()) return;
  const int n = int(c.num_points);
  const int nblocks = (n + 3) / 4;
  const Vec3s* P = c.points->data();
  double* out = store(nblocks);
  static_assert(sizeof(Vec3s) == 3 * sizeof(double), "vertices must be packed x y z");
  const int full = n / 4;
  transposeBlocks(P[0].data(), full, out);
  // Padding repeats vertex 0: a copy ties with it and loses to its lower index.
  for (int i = 4 * full; i < 4 * nblocks; ++i) {
    const Vec3s& p = P[i < n ? i : 0];
    double* slot = out + 12 * (i >> 2) + (i & 3);
    slot[0] = p[0];
    slot[4] = p[1];
    slot[8] = p[2];
  }
  count = n;
}

int VertexLanes::argmax(const Vec3s& dir) const { return scanBlocks(store(), (count + 3) / 4, dir); }

#else

void VertexLanes::fill(const ConvexBase&) { count = 0; }
int VertexLanes::argmax(const Vec3s&) const { return -1; }

#endif

}  // namespace details
}  // namespace ostrel
