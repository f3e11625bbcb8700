#!/usr/bin/env bash
# Builds and runs the test suite in every configuration users and packagers
# meet, one line per stage; a failing stage prints its failures in full and
# the script fails.
#   debug      the whole suite, benchmarks run once
#   asan       the whole suite under AddressSanitizer and UBSan
#   release    the whole suite on the optimised build users get, compiled
#              against an installed-looking VapourSynth SDK found by pkg-config,
#              with the plug-ins loaded through API 3 (the other stages load
#              them through API 4, as hosts of today do)
#   tsan       the every-filter suites (every format, random configurations) under ThreadSanitizer
#   kernels    the vector kernels' tests, the model tests of every filter
#              drawn with them and every filter, with the kernels capped at
#              plain (and at SSSE3 where the processor has AVX2), in the debug
#              stage's build folder
#   plugins    the plug-ins alone, as a packager builds them (no host, no
#              tests), in the release stage's build folder
#   windows    the plug-ins cross-compiled for Windows, their exports and
#              imports checked, and the suite run under Wine
#   realhost   the plug-ins, and API-3-only builds of them, in the real hosts
#              of MORVANE_VS_HOSTS (colon-separated host folders, each holding
#              site-packages/vapoursynth/), frame for frame against the
#              stand-in host; skipped when MORVANE_VS_HOSTS is unset
#   wheel      the pip wheels (Linux and Windows) built by scripts/build-wheel.sh,
#              their files, metadata and tags checked, and the Linux one
#              installed with pip beside each host of MORVANE_VS_HOSTS: it
#              autoloads, uninstalls cleanly, and beside a `cmake --install`
#              copy only one loads; the host checks are skipped without hosts
# STAGES="debug asan" runs only those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
stages=${STAGES:-debug asan release tsan kernels plugins windows realhost wheel}

# MinGW-w64 and Wine only when the windows stage runs.
deps=(--tests)
for stage in $stages; do
  [ "$stage" != windows ] || deps+=(--windows)
done
"$root/scripts/install-deps.sh" "${deps[@]}"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=0

# Every build here fails on a compiler warning.
werror=-DMORVANE_WARNINGS_AS_ERRORS=ON

# configure BUILD_DIR ARGS...: a Debug build with the tests, the tools and the
# benchmarks, unless the arguments say otherwise; a missing dependency of any
# of them is an error, not a part left out. Debug information is stored
# compressed (-gz): the sanitizer build's test programs take a third less
# room, and debuggers and sanitizer reports read it as before.
configure() {
  local build=$1; shift
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DMORVANE_BUILD_TESTS=ON -DMORVANE_BUILD_TOOLS=ON \
    -DMORVANE_BUILD_BENCHMARKS=ON "$werror" -DCMAKE_C_FLAGS=-gz -DCMAKE_CXX_FLAGS=-gz "$@"
}

# run_ctest BUILD_DIR [ctest args...]
run_ctest() {
  local build=$1; shift
  ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
}

# A stand-in for an installed SDK: a copy of the project's declarations of
# both APIs under an include folder, found through a pkg-config file, the way
# distribution packages of releases 55 to 73 install theirs.
make_sdk() {
  local sdk=$1
  mkdir -p "$sdk/include/vapoursynth" "$sdk/lib/pkgconfig"
  cp "$root/include/vsapi3/VapourSynth.h" "$root/include/vsapi3/VSHelper.h" "$root/include/vsapi4/VapourSynth4.h" \
    "$sdk/include/vapoursynth/"
  cat >"$sdk/lib/pkgconfig/vapoursynth.pc" <<EOF
prefix=$sdk
libdir=\${prefix}/lib
includedir=\${prefix}/include/vapoursynth

Name: vapoursynth
Description: A frameserver for the 21st century
Version: 63
Cflags: -I\${includedir}
EOF
}

# The debug build, whose folder the kernels stage shares: the kernels' cap
# changes one source file, so each level costs its compile and the relinking.
debug_build=${BUILD_DIR:-$root/build-test}
debug_options=(-DMORVANE_USE_SYSTEM_SDK=OFF)

stage_debug() {
  # The processor's best kernels, whatever cap a failed kernels stage left.
  configure "$debug_build" "${debug_options[@]}" -DMORVANE_CPU_CAP=
  cmake --build "$debug_build" -j"$jobs"
  run_ctest "$debug_build"
}

stage_asan() {
  local build=${ASAN_BUILD_DIR:-$root/build-asan}
  configure "$build" -DMORVANE_SANITIZE=address,undefined -DMORVANE_BUILD_BENCHMARKS=OFF -DMORVANE_USE_SYSTEM_SDK=OFF
  cmake --build "$build" -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest "$build"
}

# The release build, whose folder the plugins stage shares: the plug-ins are
# compiled alike in both, on the stand-in SDK.
release_build=$root/build-release

# configure_release ARGS...: configures the release build's folder on the
# stand-in SDK, and checks that it took the SDK.
configure_release() {
  make_sdk "$release_build-sdk"
  local configured
  configured=$(PKG_CONFIG_PATH="$release_build-sdk/lib/pkgconfig" configure "$release_build" \
    -DCMAKE_BUILD_TYPE=Release -DMORVANE_USE_SYSTEM_SDK=ON "$@")
  echo "$configured"
  grep -qF "VapourSynth SDK: $release_build-sdk/include/vapoursynth" <<<"$configured" ||
    { echo "the release build did not pick up the SDK at $release_build-sdk" >&2; return 1; }
}

stage_release() {
  # The project's declarations are held against real SDK headers where they
  # are given (MORVANE_CHECK_SDK4_INCLUDE, MORVANE_CHECK_SDK3_INCLUDE).
  local layout=()
  [ -z "${MORVANE_CHECK_SDK4_INCLUDE:-}" ] || layout+=(-DMORVANE_CHECK_SDK4_INCLUDE="$MORVANE_CHECK_SDK4_INCLUDE")
  [ -z "${MORVANE_CHECK_SDK3_INCLUDE:-}" ] || layout+=(-DMORVANE_CHECK_SDK3_INCLUDE="$MORVANE_CHECK_SDK3_INCLUDE")
  configure_release -DMORVANE_BUILD_BENCHMARKS=OFF "${layout[@]}"
  cmake --build "$release_build" -j"$jobs"
  # The tests that build the project afresh, alike in every build, ran in
  # the debug stage.
  local fresh=()
  [[ " $stages " != *" debug "* ]] || fresh=(-LE fresh_build)
  MORVANE_TEST_API=3 run_ctest "$release_build" "${fresh[@]}"
}

stage_tsan() {
  local build=$root/build-tsan
  configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=thread -DMORVANE_BUILD_BENCHMARKS=OFF \
    -DMORVANE_BUILD_TOOLS=OFF -DMORVANE_USE_SYSTEM_SDK=OFF
  cmake --build "$build" -j"$jobs" --target every_filter_test random_configurations_test
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest "$build" -R '(^|/)(EveryFilter|RandomConfigurations)\.'
}

stage_kernels() {
  # The kernels' own tests, and the model tests of every filter drawn with
  # them.
  local targets=(line_primitives_test line_kernels_test rotate_scale_test accord_test central_test crumple_test
    funnel_test flip_page_test sprite_test roll_test paint_test weave_test venitian_blinds_test scratch_test
    swirl_test ripple_test ring_kernels_test wave_kernels_test leaf_kernels_test door_test turn_piece_kernels_test rotation_primitives_test disco_test
    swing_test every_filter_test)
  # Their suites: a word in the suite's name, not in a test's or a
  # parameter's, as the folder holds every other test program as well (those
  # of them whose suites match load the capped plug-ins too).
  local suites tests
  suites=$(printf '%s|' LinePrimitives LineKernel Shading Creases RotateScale Accord Central Crumple Funnel FlipPage \
    Sprite MirrorRun Roll PaintTest WeaveTest Blinds ScratchTest RingKernel WaveKernel Swirl Ripple LeafKernel Door TurnPieceKernel \
    RotationPrimitives Disco Swing)EveryFilter
  tests="(^|/)[A-Za-z0-9_]*($suites)[A-Za-z0-9_]*\."
  local level
  for level in plain $(grep -qw avx2 /proc/cpuinfo && echo ssse3); do
    configure "$debug_build" "${debug_options[@]}" -DMORVANE_CPU_CAP="$level"
    cmake --build "$debug_build" -j"$jobs" --target "${targets[@]}"
    run_ctest "$debug_build" -R "$tests"
  done
  # The folder is the debug build's again.
  configure "$debug_build" "${debug_options[@]}" -DMORVANE_CPU_CAP=
  cmake --build "$debug_build" -j"$jobs" --target "${targets[@]}"
}

# In the release build's folder, turned to the plug-ins alone (the release
# stage turns the rest on again, which then only relinks at most): what a
# packager builds, on the distribution's SDK. A fresh folder with nothing but
# a compiler and CMake is the test optional_parts' to build.
stage_plugins() {
  configure_release -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_TOOLS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF
  cmake --build "$release_build" -j"$jobs"
  for profile in full 13 2; do
    [ -f "$release_build/plugins/$profile/libmorvane.so" ] ||
      { echo "plugins/$profile/libmorvane.so was not built" >&2; return 1; }
  done
  if grep -q "standin" "$release_build/Makefile" "$release_build/CMakeCache.txt"; then
    echo "the plug-in-only build configured the stand-in host" >&2
    return 1
  fi
}

# The Windows DLLs (checked by the build script: one export, system imports
# only) and the suite under Wine, in a Wine prefix of the build tree. A
# machine where Wine cannot run programs fails the stage.
stage_windows() {
  BUILD_DIR=${WINDOWS_BUILD_DIR:-$root/build-windows-test} JOBS=$jobs "$root/scripts/build-windows.sh" --tests -- \
    "$werror"
}

# The real hosts: their entry points, registrations and frames, for the
# builds of this tree (both entry points) and for API-3-only builds made in a
# build folder of their own, whose exports are checked first.
stage_realhost() {
  if [ -z "${MORVANE_VS_HOSTS:-}" ]; then
    echo "skipped: MORVANE_VS_HOSTS names no real host folder (e.g. MORVANE_VS_HOSTS=/opt/vs/r77:/opt/vs/r77-guard)"
    return 0
  fi
  local build=${REALHOST_BUILD_DIR:-$root/build-realhost}
  local api3=$build-api3
  configure "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=ON -DMORVANE_BUILD_TOOLS=OFF \
    -DMORVANE_BUILD_BENCHMARKS=OFF -DMORVANE_VS_HOSTS="$MORVANE_VS_HOSTS" -DMORVANE_API3_ONLY_PLUGINS="$api3/plugins"
  cmake --build "$build" -j"$jobs" --target morvane_full morvane_13 morvane_2 realhost_test
  configure "$api3" -DCMAKE_BUILD_TYPE=Release -DMORVANE_API4=OFF -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_TOOLS=OFF \
    -DMORVANE_BUILD_BENCHMARKS=OFF
  cmake --build "$api3" -j"$jobs"
  # exports LIBRARY: the names of the functions it exports, one a line.
  exports() { nm -D --defined-only "$1" | awk '$2 == "T" { print $3 }'; }
  local profile library
  for profile in full 13 2; do
    library=$build/plugins/$profile/libmorvane.so
    exports "$library" | grep -qx VapourSynthPluginInit || { echo "$library lacks VapourSynthPluginInit" >&2; return 1; }
    exports "$library" | grep -qx VapourSynthPluginInit2 || { echo "$library lacks VapourSynthPluginInit2" >&2; return 1; }
    library=$api3/plugins/$profile/libmorvane.so
    exports "$library" | grep -qx VapourSynthPluginInit || { echo "$library lacks VapourSynthPluginInit" >&2; return 1; }
    if exports "$library" | grep -qx VapourSynthPluginInit2; then
      echo "$library, built with MORVANE_API4=OFF, exports VapourSynthPluginInit2" >&2
      return 1
    fi
  done
  MORVANE_API3_ONLY_PLUGINS="$api3/plugins" run_ctest "$build" -L realhost
}

# The wheels, built by their own script into a folder of the stage, and
# their checks, run by ctest from a test tree of their own (nothing in it is
# built but the copy one check installs with `cmake --install`).
stage_wheel() {
  local build=${WHEEL_BUILD_DIR:-$root/build-wheel-test}
  BUILD_DIR=$build/linux WINDOWS_BUILD_DIR=$build/windows DIST_DIR=$build/dist JOBS=$jobs \
    "$root/scripts/build-wheel.sh" -- "$werror"
  configure "$build/tests" -DMORVANE_BUILD_TOOLS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF -DMORVANE_USE_SYSTEM_SDK=OFF \
    -DMORVANE_WHEEL_DIR="$build/dist" -DMORVANE_VS_HOSTS="${MORVANE_VS_HOSTS:-}"
  [ -n "${MORVANE_VS_HOSTS:-}" ] ||
    echo "skipped: the host checks (MORVANE_VS_HOSTS names no real host folder); the wheels were built and checked"
  JOBS=$jobs run_ctest "$build/tests" -L wheel
}

for stage in $stages; do
  log=$logs/$stage.log
  start=$SECONDS
  # A subshell outside any condition, so that set -e stops the stage at its
  # first failing command.
  set +e
  (set -e; "stage_$stage") >"$log" 2>&1
  status=$?
  set -e
  if [ $status -eq 0 ]; then
    summary=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
    # A stage that had nothing to run says why.
    [ -n "$summary" ] || summary=$(grep -m1 '^skipped: ' "$log" || true)
    printf 'ok      %-8s %4ss  %s\n' "$stage" $((SECONDS - start)) "${summary:-built}"
  else
    printf 'FAILED  %-8s %4ss\n' "$stage" $((SECONDS - start))
    # The failures in full: ctest's report of each failed test, or the tail
    # of the build when it stopped earlier.
    if grep -q "tests failed out of" "$log"; then
      # A report without such lines (a timeout) must not end the script.
      sed -n '/The following tests FAILED/,$p' "$log"
      grep -B2 -A60 -E '\*\*\*Failed|\*\*\*Exception|\*\*\*Timeout|Failure$|ERROR: |WARNING: ThreadSanitizer' "$log" |
        head -400 || true
    else
      tail -60 "$log"
    fi
    failed=1
  fi
done
exit $failed
