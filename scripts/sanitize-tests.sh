#!/usr/bin/env bash
# Runs every test of a sanitizer build (`make sanitize`, configured with -DVELKOR_SANITIZE=ON) under
# AddressSanitizer, LeakSanitizer and UBSan: the C++ tests through ctest, the Python tests with the sanitizer
# runtimes preloaded into Debian's interpreter. Usage: scripts/sanitize-tests.sh BUILD_DIR [JOBS]
set -uo pipefail
dir=$(cd "$1" && pwd)
jobs=${2:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX:-c++}

# UBSan's reports are written to files and collected at the end, so that one finding does not hide the
# next; AddressSanitizer stops the process at its first fault (scripts/asan-suppressions.txt lists the one
# report that belongs to a library we do not build). VELKOR_SANITIZED tells the tests that the sanitizer's
# operator new aborts on a huge request instead of throwing. The interpreter allocates through malloc
# (PYTHONMALLOC), so that the sanitizers see every object and the leak checker what the objects hold.
reports="$dir/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
asan="suppressions=$root/scripts/asan-suppressions.txt"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan"
export VELKOR_SANITIZED=1 PYTHONMALLOC=malloc

# The C++ test programs: any leak fails its test, but for what the embedded interpreter keeps
# (scripts/lsan-suppressions.txt).
status=0
(cd "$dir" && ASAN_OPTIONS="$asan:detect_leaks=1" LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt" \
  ctest --output-on-failure -j "$jobs") || status=1

# The Python tests: Python itself is not instrumented, so the runtimes (and the C++ library they intercept)
# come first. The interpreter keeps many of its objects (and NumPy's) until exit and frees few of them then:
# every process of the run writes its reports into files, each frame with its module (both runtimes into the
# same files: the interpreter's leak report may come through either), and scripts/project-leaks.py keeps the
# leaks that the project's code allocated, and every other report.
preload="$($cxx -print-file-name=libasan.so) $($cxx -print-file-name=libubsan.so) $($cxx -print-file-name=libstdc++.so.6)"
# One interpreter uses one core: the test files are dealt out in turn to JOBS interpreters.
mapfile -t files < <(find "$root/tests/python" -name 'test_*.py' | sort)
pids=()
for ((k = 0; k < jobs; k++)); do
  group=()
  for ((i = k; i < ${#files[@]}; i += jobs)); do group+=("${files[i]}"); done
  LD_PRELOAD="$preload" PYTHONPATH="$dir/python:$dir/python-tests" \
    ASAN_OPTIONS="$asan:detect_leaks=1:log_path=$reports/python:stack_trace_format='    #%n %p %F %L (%m+%o)'" \
    UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/python" LSAN_OPTIONS="exitcode=0" \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider "${group[@]}" > "$reports/pytest.$k" 2>&1 &
  pids+=($!)
done
for k in "${!pids[@]}"; do
  wait "${pids[k]}" || status=1
  cat "$reports/pytest.$k"
done
/usr/bin/python3 "$root/scripts/project-leaks.py" "$reports" "$dir" || status=1

if compgen -G "$reports/ubsan*" > /dev/null; then
  echo "== UBSan reports"
  cat "$reports"/ubsan*
  status=1
fi
exit $status
