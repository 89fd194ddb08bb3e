#!/usr/bin/env bash
# Runs every test of a sanitizer build (`make sanitize`, configured with -DVELKOR_SANITIZE=ON) under
# AddressSanitizer and UBSan: the C++ tests through ctest, the Python tests with the sanitizer runtimes
# preloaded into Debian's interpreter. Usage: scripts/sanitize-tests.sh BUILD_DIR [JOBS]
set -uo pipefail
dir=$(cd "$1" && pwd)
jobs=${2:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX:-c++}

# UBSan's reports are written to files and collected at the end, so that one finding does not hide the
# next; AddressSanitizer stops the process at its first fault (scripts/asan-suppressions.txt lists the one
# report that belongs to a library we do not build). Leaks are not checked: the embedded
# interpreter and NumPy keep their allocations until exit. VELKOR_SANITIZED tells the tests that the
# sanitizer's operator new aborts on a huge request instead of throwing.
reports="$dir/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=0:suppressions=$root/scripts/asan-suppressions.txt"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan"
export VELKOR_SANITIZED=1

status=0
(cd "$dir" && ctest --output-on-failure -j "$jobs") || status=1

# Python itself is not instrumented: the runtimes (and the C++ library they intercept) come first, and
# Python's own allocator is replaced by malloc so that AddressSanitizer sees every object.
preload="$($cxx -print-file-name=libasan.so) $($cxx -print-file-name=libubsan.so) $($cxx -print-file-name=libstdc++.so.6)"
LD_PRELOAD="$preload" PYTHONMALLOC=malloc PYTHONPATH="$dir/python:$dir/python-tests" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider "$root/tests/python" || status=1

if compgen -G "$reports/ubsan*" > /dev/null; then
  echo "== UBSan reports"
  cat "$reports"/ubsan*
  status=1
fi
exit $status
