#!/usr/bin/env bash
# Runs every test of a sanitizer build (`make sanitize`, configured with -DVELKOR_SANITIZE=ON) under
# AddressSanitizer, LeakSanitizer and UBSan: the C++ tests through ctest, the Python tests with the sanitizer
# runtimes preloaded into Debian's interpreter. First the canaries (tests/sanitizer/): one fault of each kind,
# made under each phase's settings, which must stop its process with the sanitizer's report, or the run fails.
# Usage: scripts/sanitize-tests.sh BUILD_DIR [JOBS]
set -uo pipefail
dir=$(cd "$1" && pwd)
jobs=${2:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX:-c++}

# Any report stops its process: UBSan's and AddressSanitizer's alike abort, which fails the C++ test, the
# interpreter (whose Python stack the fault handler prints) and so the run. UBSan writes to stderr whatever
# log_path says (both runtimes are loaded, and the report-file setting it makes reaches AddressSanitizer's):
# the Python tests run without pytest's capture of the file descriptors, so that its report stays in their
# output. scripts/asan-suppressions.txt lists the one report that belongs to a library we do not build.
# VELKOR_SANITIZED tells the tests that the sanitizer's operator new aborts on a huge request instead of
# throwing. The interpreter allocates through malloc (PYTHONMALLOC), so that the sanitizers see every object
# and the leak checker what the objects hold.
reports="$dir/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports/canaries"
asan="suppressions=$root/scripts/asan-suppressions.txt:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
export VELKOR_SANITIZED=1 PYTHONMALLOC=malloc

# The C++ test programs: any leak fails its test, but for what the embedded interpreter keeps
# (scripts/lsan-suppressions.txt).
cpp_run() {
  ASAN_OPTIONS="$asan:detect_leaks=1" LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt" "$@"
}

# The Python tests: Python itself is not instrumented, so the runtimes (and the C++ library they intercept)
# come first. The interpreter keeps many of its objects (and NumPy's) until exit and frees few of them then:
# every process writes AddressSanitizer's reports into files of the folder $1 (python.PID), each frame with its
# module, and scripts/project-leaks.py keeps the leaks that the project's code allocated, and every other
# report. A leak alone leaves the exit status alone (LSAN_OPTIONS' exitcode); an error still aborts. The leak
# check at exit leaves thread-local storage out of its roots (use_tls=0): the runtime's walk of the threads'
# dynamic TLS blocks crashed there ("Tracer caught signal 11" in ScanRangeForPointers, LeakSanitizer's fatal
# error) at the exit of one interpreter of two, after all its tests had passed. A block held only from
# thread-local storage is then reported as a leak: the change can add reports, never hide one.
preload="$($cxx -print-file-name=libasan.so) $($cxx -print-file-name=libubsan.so) $($cxx -print-file-name=libstdc++.so.6)"
python_run() {
  local logs=$1
  shift
  LD_PRELOAD="$preload" PYTHONPATH="$dir/python:$dir/python-tests" \
    ASAN_OPTIONS="$asan:detect_leaks=1:log_path=$logs/python:stack_trace_format='    #%n %p %F %L (%m+%o)'" \
    LSAN_OPTIONS="exitcode=0:use_tls=0" /usr/bin/python3 -m pytest -q -p no:cacheprovider --capture=sys "$@"
}

# The canaries, each once under each phase's settings: the run must see each fault as a failure with its
# report. The Python canary is a passing test; its reports go to a folder of their own.
echo "== sanitizer canaries"
canary_report() {  # the report that kind $1 must give
  case $1 in
    ubsan) echo "runtime error: signed integer overflow" ;;
    *) echo "ERROR: AddressSanitizer: heap-buffer-overflow" ;;
  esac
}
status=0
wide_runs=1
for kind in ubsan asan wide; do
  out="$reports/canaries/cpp-$kind"
  cpp_run "$dir/bin/sanitizer-canary" "$kind" > "$out" 2>&1
  code=$?
  if [[ $kind == wide && $code == 77 ]]; then
    echo "canary $kind (C++ phase): skipped, the wide kernels do not run on this processor"
    wide_runs=0
  elif [[ $code != 0 ]] && grep -q "$(canary_report "$kind")" "$out"; then
    echo "canary $kind (C++ phase): reported, exit status $code"
  else
    echo "canary $kind (C++ phase): NOT REPORTED (exit status $code)"
    cat "$out"
    status=1
  fi
done
for kind in ubsan asan wide; do
  [[ $kind == wide && $wide_runs == 0 ]] && continue
  logs="$reports/canaries/python-$kind"
  mkdir -p "$logs"
  VELKOR_SANITIZER_CANARY=$kind VELKOR_SANITIZER_CANARIES="$dir/lib/libvelkor_sanitizer_canaries.so" \
    python_run "$logs" "$root/tests/sanitizer/test_canary.py" > "$logs/pytest" 2>&1
  code=$?
  if [[ $code != 0 ]] && cat "$logs"/* | grep -q "$(canary_report "$kind")"; then
    echo "canary $kind (Python phase): reported, exit status $code"
  else
    echo "canary $kind (Python phase): NOT REPORTED (exit status $code)"
    cat "$logs"/*
    status=1
  fi
done

echo "== C++ tests"
start=$SECONDS
(cd "$dir" && cpp_run ctest --output-on-failure -j "$jobs") || status=1
echo "C++ tests: $((SECONDS - start)) s"

# One interpreter uses one core: the test files are dealt out in turn to JOBS interpreters.
echo "== Python tests"
start=$SECONDS
mapfile -t files < <(find "$root/tests/python" -name 'test_*.py' | sort)
pids=()
for ((k = 0; k < jobs; k++)); do
  group=()
  for ((i = k; i < ${#files[@]}; i += jobs)); do group+=("${files[i]}"); done
  python_run "$reports" "${group[@]}" > "$reports/pytest.$k" 2>&1 &
  pids+=($!)
done
for k in "${!pids[@]}"; do
  wait "${pids[k]}" || { echo "interpreter $k: exit status $?"; status=1; }
  cat "$reports/pytest.$k"
done
/usr/bin/python3 "$root/scripts/project-leaks.py" "$reports" "$dir" || status=1
echo "Python tests: $((SECONDS - start)) s"
exit $status
