#!/usr/bin/env bash
# scripts/demo.sh with arguments, run as a user runs it again and again: the
# first run builds, saying so in one line; a second one neither configures
# nor builds anything and prints only what the render tool prints; a build
# folder configured otherwise in between is configured again.
#   demo_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export BUILD_DIR=$work/build JOBS=${JOBS:-2}

fail() {
  echo "FAILED: $1" >&2
  exit 1
}

# stamps: when the cache and the tool were last written.
stamps() {
  stat -c '%n %.9Y' "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/tools/morvane-render"
}

"$source_dir/scripts/demo.sh" --help >"$work/first" 2>"$work/first-err" ||
  { cat "$work/first" "$work/first-err" >&2; fail "the first run failed"; }
"$BUILD_DIR/tools/morvane-render" --help >"$work/tool"
cmp -s "$work/first" "$work/tool" || fail "the first run's standard output is not the tool's alone"
[ "$(cat "$work/first-err")" = "demo: building the plug-in and the render tool in $BUILD_DIR" ] ||
  { cat "$work/first-err" >&2; fail "the first run said more than that it builds"; }
echo "ok: the first run builds, in one line on standard error"

before=$(stamps)
"$source_dir/scripts/demo.sh" --help >"$work/second" 2>&1 || { cat "$work/second" >&2; fail "the second run failed"; }
cmp -s "$work/second" "$work/tool" || { diff "$work/tool" "$work/second" >&2; fail "the second run printed more than the tool"; }
[ "$(stamps)" = "$before" ] || fail "the second run configured or linked again: $before -> $(stamps)"
echo "ok: the second run prints what the tool prints, and writes nothing"

cmake "$BUILD_DIR" -DMORVANE_BUILD_TESTS=AUTO >/dev/null 2>&1
"$source_dir/scripts/demo.sh" --help >"$work/third" 2>"$work/third-err" ||
  { cat "$work/third-err" >&2; fail "the run after another configure failed"; }
grep -qx "demo: building the plug-in and the render tool in $BUILD_DIR" "$work/third-err" ||
  fail "a folder configured with the tests on was not configured again"
grep -q '^MORVANE_BUILD_TESTS:[A-Z]*=OFF$' "$BUILD_DIR/CMakeCache.txt" || fail "the demo left the tests on"
echo "ok: a folder configured otherwise is configured again"
