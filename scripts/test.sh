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

echo "== tests"
run_suite "${BUILD_DIR:-$root/build-test}"
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "${ASAN_BUILD_DIR:-$root/build-asan}" -DMORVANE_SANITIZE=address,undefined -DMORVANE_BUILD_BENCHMARKS=OFF
