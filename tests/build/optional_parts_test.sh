#!/usr/bin/env bash
# Configures the project as on a machine that has a compiler and CMake alone,
# its other dependencies hidden from CMake, and checks that the plain first
# build command builds the plug-ins and says what it left out; that asking
# for a part whose dependency is missing stops configure; and that a part is
# looked for afresh on every configure.
#   optional_parts_test.sh SOURCE_DIR [WARNINGS_AS_ERRORS]
set -euo pipefail
source_dir=$1
werror=${2:-OFF}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# hide PACKAGE...: the arguments that keep CMake from finding the packages.
hide() {
  local package
  for package in "$@"; do
    printf -- '-DCMAKE_DISABLE_FIND_PACKAGE_%s=ON\n' "$package"
  done
}

# configure FOLDER ARGS...: configure's output, its status in $status.
configure() {
  local build=$1; shift
  status=0
  out=$(cmake -S "$source_dir" -B "$work/$build" -DCMAKE_BUILD_TYPE=Release \
    -DMORVANE_WARNINGS_AS_ERRORS="$werror" "$@" 2>&1) || status=$?
}

fail() {
  echo "FAILED: $1" >&2
  [ -z "${out:-}" ] || echo "$out" >&2
  exit 1
}

# expect WHAT TEXT: TEXT is a line, or part of a line, of the last output.
# CMake wraps long messages: runs of blanks and newlines compare as one blank.
expect() {
  tr -s ' \n' '  ' <<<"$out" | grep -qF -- "$2" || fail "$1: no '$2' in the output"
  echo "ok: $1"
}

# A bare machine: no GoogleTest, Google Benchmark, libpng, CLI11,
# pkg-config (so no libwebp either) or Python.
mapfile -t bare < <(hide GTest benchmark PNG CLI11 PkgConfig Python3)
configure bare "${bare[@]}"
[ $status -eq 0 ] || fail "configure without the dependencies failed"
expect "the tests are left out" "-- Tests: not built (not found: GoogleTest (libgtest-dev);"
expect "the tools are left out" \
  "-- Tools (morvane-render, morvane-last-frame): not built (not found: libpng (libpng-dev), CLI11 (libcli11-dev), pkg-config;"
expect "the benchmarks are left out" \
  "-- Benchmarks: not built (not found: Google Benchmark (libbenchmark-dev); -DMORVANE_BUILD_BENCHMARKS=ON makes this an error)"
out=$(cmake --build "$work/bare" -j"${JOBS:-2}" 2>&1) || fail "the plug-ins did not build"
for profile in full 13 2; do
  [ -f "$work/bare/plugins/$profile/libmorvane.so" ] || fail "plugins/$profile/libmorvane.so was not built"
done
[ ! -e "$work/bare/host" ] || fail "the stand-in host was configured though nothing needs it"
echo "ok: the plug-ins build, and nothing else"

# Each part asked for with one of its dependencies missing: configure stops
# and names it.
while read -r part package named; do
  configure "on-$part" -DMORVANE_BUILD_"$part"=ON $(hide "$package")
  [ $status -ne 0 ] || fail "MORVANE_BUILD_$part=ON configured without $package"
  expect "MORVANE_BUILD_$part=ON without $package is an error" "MORVANE_BUILD_$part=ON, but these were not found: $named"
done <<'EOF'
TESTS GTest GoogleTest (libgtest-dev)
TOOLS CLI11 CLI11 (libcli11-dev)
TOOLS PNG libpng (libpng-dev)
BENCHMARKS benchmark Google Benchmark (libbenchmark-dev)
EOF
# pkg-config there, but no libwebp for it to find.
status=0
out=$(PKG_CONFIG_LIBDIR=$work/no-pc-files cmake -S "$source_dir" -B "$work/on-webp" -DMORVANE_BUILD_TOOLS=ON 2>&1) ||
  status=$?
[ $status -ne 0 ] || fail "MORVANE_BUILD_TOOLS=ON configured without libwebp"
expect "MORVANE_BUILD_TOOLS=ON without libwebp is an error" \
  "MORVANE_BUILD_TOOLS=ON, but these were not found: libwebp and libwebpmux (libwebp-dev)"

# One part lacking, one turned off: the third is built as it stands.
configure partial $(hide CLI11) -DMORVANE_BUILD_BENCHMARKS=OFF
[ $status -eq 0 ] || fail "configure without CLI11 failed"
expect "the tests are built without the tools" "-- Tests: built"
expect "the tools are left out for CLI11" "-- Tools (morvane-render, morvane-last-frame): not built (not found: CLI11"
expect "the benchmarks are off as asked" "-- Benchmarks: not built (MORVANE_BUILD_BENCHMARKS=OFF)"
targets=$(cmake --build "$work/partial" --target help)
grep -qw transition_frame_test <<<"$targets" || fail "the partial build has no test programs"
if grep -qw morvane-render <<<"$targets"; then fail "the partial build has the render tool"; fi
echo "ok: the tests are configured, the render tool is not"

# Found once missing, the dependency is looked for again on the next configure.
configure partial -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=OFF -DMORVANE_BUILD_BENCHMARKS=AUTO
expect "the tools once CLI11 is found" "-- Tools (morvane-render, morvane-last-frame): built"
expect "the benchmarks once they are no longer off" "-- Benchmarks: built"

configure bad -DMORVANE_BUILD_TESTS=maybe
[ $status -ne 0 ] || fail "MORVANE_BUILD_TESTS=maybe was taken"
expect "a value other than AUTO, ON or OFF is refused" "MORVANE_BUILD_TESTS is 'maybe'; it takes AUTO, ON or OFF"
