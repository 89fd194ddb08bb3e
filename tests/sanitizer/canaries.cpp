// The sanitizer run's canaries (scripts/sanitize-tests.sh): one deliberate fault of each kind that the run must
// report, made by the program `sanitizer-canary KIND` under the C++ tests' settings and by a passing Python test
// (test_canary.py, through ctypes) under the Python tests' settings. Built in the sanitizer build only; neither
// test suite runs them.
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "velkor/algorithm/extras/wide-kernels.hpp"

namespace {

int signedOverflow(int n) {
  volatile int big = INT_MAX;
  return big + n;
}

int readPastTheEnd(int n) {
  const std::unique_ptr<int[]> values(new int[n]());
  const volatile int* p = values.get();
  return p[n];
}

#if VELKOR_WIDE_PASSES
// A rotation of n < 9 doubles, of which the kernel broadcasts nine: a read that the sanitizer itself does not see.
__attribute__((target("avx2,fma,prfchw"))) double wideReadPastTheEnd(int n) {
  const std::unique_ptr<double[]> R(new double[n]());
  const velkor::internal::wide::DenseRotation rotation(R.get());
  return rotation.r[8][0];
}
#endif

}  // namespace

/// Makes the fault `kind` ("ubsan": a signed overflow, "asan": a heap read past the end, "wide": the same
/// through a wide kernel's broadcast). Returns 0 if the process goes on after it, 2 for an unknown kind, 77
/// when the wide kernels do not run on this processor.
extern "C" int velkorSanitizerCanary(const char* kind) {
  if (std::strcmp(kind, "ubsan") == 0) {
    std::printf("%d\n", signedOverflow(int(std::strlen(kind))));
  } else if (std::strcmp(kind, "asan") == 0) {
    std::printf("%d\n", readPastTheEnd(int(std::strlen(kind))));
  } else if (std::strcmp(kind, "wide") == 0) {
#if VELKOR_WIDE_PASSES
    if (!velkor::internal::widePassesEnabled()) return 77;
    std::printf("%g\n", wideReadPastTheEnd(2 * int(std::strlen(kind))));
#else
    return 77;
#endif
  } else {
    return 2;
  }
  return 0;
}
