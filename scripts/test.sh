#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a plain debug build, and a build
# under AddressSanitizer and UndefinedBehaviorSanitizer. Fails when any test
# fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests

jobs=$(nproc)
run_suite() {
  local build=$1; shift
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DMORVANE_BUILD_BENCHMARKS=ON "$@" >/dev/null
  cmake --build "$build" -j"$jobs"
  ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

# The vector kernels' tests and every filter again with the kernels capped
# at plain (and at SSSE3 where the processor has AVX2), each in its own build.
run_capped_levels() {
  local level
  for level in plain $(grep -qw avx2 /proc/cpuinfo && echo ssse3); do
    echo "== kernels capped at $level"
    local build="${BUILD_DIR:-$root/build-test}-$level"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DMORVANE_CPU_CAP="$level" \
      -DMORVANE_BUILD_BENCHMARKS=OFF -DMORVANE_BUILD_TOOLS=OFF >/dev/null
    cmake --build "$build" -j"$jobs" --target line_primitives_test line_kernels_test accord_test every_filter_test
    ctest --test-dir "$build" --output-on-failure -j"$jobs" -R 'LinePrimitives|LineKernel|Shading|Creases|Accord|EveryFilter'
  done
}

echo "== tests"
run_suite "${BUILD_DIR:-$root/build-test}"
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "${ASAN_BUILD_DIR:-$root/build-asan}" -DMORVANE_SANITIZE=address,undefined -DMORVANE_BUILD_BENCHMARKS=OFF
run_capped_levels
