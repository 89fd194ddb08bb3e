#pragma once
// The wide kernels' loads and stores checked against AddressSanitizer's map of the memory, in the
// AddressSanitizer build only: the sanitizer sees a plain vector load or store, but not those the compiler
// makes from its builtins (the broadcasts, the stores past the caches), and an out-of-range access through
// them would go unreported. Each intrinsic that the kernels load or store with is declared here again in
// velkor::internal, which holds them and the other wide passes (the products of aba's derivatives), so that
// their own calls find it first: it checks the whole range it touches, then calls the intrinsic. A range that
// is not all addressable is reported as the sanitizer reports any access (the stack, the block it falls
// outside), and the process stops. Other builds see nothing of this file.

#include "velkor/algorithm/extras/joint-pass.hpp"

#if defined(__SANITIZE_ADDRESS__) && VELKOR_WIDE_PASSES
#include <immintrin.h>
#include <sanitizer/asan_interface.h>

#include <cstddef>

namespace velkor {
namespace internal {

/// Reports the access of `bytes` at p unless all of them are addressable.
[[gnu::noinline]] inline void checkRange(const void* p, std::size_t bytes, bool write) {
  void* const begin = const_cast<void*>(p);
  if (__asan_region_is_poisoned(begin, bytes))
    __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0), __builtin_frame_address(0), begin,
                        write, bytes);
}

// The loads (their result, name, pointer type and width in bytes) and the stores (name, pointer and value types,
// width), each checked before it is made.
#define VELKOR_CHECKED_LOAD(Result, name, Pointer, bytes)                    \
  inline __attribute__((target("avx2,fma,prfchw"))) Result name(Pointer p) { \
    checkRange(p, bytes, false);                                             \
    return ::name(p);                                                        \
  }
#define VELKOR_CHECKED_STORE(name, Pointer, Value, bytes, target_isa)        \
  inline __attribute__((target(target_isa))) void name(Pointer p, Value x) { \
    checkRange(p, bytes, true);                                              \
    ::name(p, x);                                                            \
  }
VELKOR_CHECKED_LOAD(__m256d, _mm256_loadu_pd, const double*, 32)
VELKOR_CHECKED_LOAD(__m256i, _mm256_loadu_si256, const __m256i*, 32)
VELKOR_CHECKED_LOAD(__m128d, _mm_loadu_pd, const double*, 16)
VELKOR_CHECKED_LOAD(__m256d, _mm256_broadcast_sd, const double*, 8)
VELKOR_CHECKED_LOAD(__m128d, _mm_loaddup_pd, const double*, 8)
VELKOR_CHECKED_LOAD(__m128d, _mm_load_sd, const double*, 8)
VELKOR_CHECKED_STORE(_mm256_storeu_pd, double*, __m256d, 32, "avx2,fma,prfchw")
VELKOR_CHECKED_STORE(_mm_storeu_pd, double*, __m128d, 16, "avx2,fma,prfchw")
VELKOR_CHECKED_STORE(_mm_storel_pd, double*, __m128d, 8, "avx2,fma,prfchw")
VELKOR_CHECKED_STORE(_mm_storeh_pd, double*, __m128d, 8, "avx2,fma,prfchw")
VELKOR_CHECKED_STORE(_mm256_stream_pd, double*, __m256d, 32, "avx2,fma,prfchw")
VELKOR_CHECKED_STORE(_mm_stream_pd, double*, __m128d, 16, "avx2,fma,prfchw")
// The 512-bit store of the AVX-512 kernels (their loads are the 128-bit ones above).
VELKOR_CHECKED_STORE(_mm512_storeu_pd, void*, __m512d, 64, VELKOR_AVX512_PASSES_TARGET)
#undef VELKOR_CHECKED_LOAD
#undef VELKOR_CHECKED_STORE

inline __attribute__((target("avx2,fma,prfchw"))) __m256d _mm256_loadu2_m128d(const double* high, const double* low) {
  checkRange(high, 16, false);
  checkRange(low, 16, false);
  return ::_mm256_loadu2_m128d(high, low);
}

}  // namespace internal
}  // namespace velkor

#endif
