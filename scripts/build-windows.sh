#!/usr/bin/env bash
# Cross-compiles the three plug-ins for 64-bit Windows with MinGW-w64, as
#   build-windows/plugins/full/morvane.dll
#   build-windows/plugins/13/morvane.dll
#   build-windows/plugins/2/morvane.dll
# and checks that each exports its two entry points alone and needs no DLL
# but Windows' own and the C runtime, so it can be dropped into a host's
# plug-in folder as it is. Installs what it needs with apt-get.
#   scripts/build-windows.sh           the plug-ins (a Release build)
#   scripts/build-windows.sh --tests   the test suite too, run under Wine
# BUILD_DIR picks another build folder; arguments after -- go to CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-windows}
tests=OFF
cmake_args=()
while [ $# -gt 0 ]; do
  case $1 in
  --tests) tests=ON ;;
  --) shift; cmake_args=("$@"); break ;;
  *) echo "build-windows: unknown option $1 (use --tests, or -- CMAKE-ARGS...)" >&2; exit 2 ;;
  esac
  shift
done
jobs=${JOBS:-$(nproc)}
objdump=x86_64-w64-mingw32-objdump

"$root/scripts/install-deps.sh" --windows

# The tools use fork, fifos and signals, and the benchmarks Google Benchmark:
# neither is built for Windows.
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=$tests -DMORVANE_BUILD_TOOLS=OFF \
  -DMORVANE_BUILD_BENCHMARKS=OFF "${cmake_args[@]}"

if [ $tests = ON ]; then
  # Listing the tests runs each test program as it is built: Wine must run
  # programs here, or the suite cannot be checked at all.
  # The build's own Wine runner, or the emulator given to CMake.
  given=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$build/CMakeCache.txt")
  IFS=';' read -ra emulator <<<"${given:-$build/wine-run.sh}"
  if ! answer=$("${emulator[@]}" cmd /c echo wine-runs 2>&1) || [[ $answer != *wine-runs* ]]; then
    echo "build-windows: Wine cannot run Windows programs on this machine:" >&2
    echo "$answer" >&2
    exit 1
  fi
fi

cmake --build "$build" -j"$jobs"

dlls=()
for profile in full 13 2; do
  dlls+=("$build/plugins/$profile/morvane.dll")
done
"$root/tests/build/dll_check.sh" "$objdump" "${dlls[@]}"

if [ $tests = ON ]; then
  # The Wine prefix is made, and its first server has come and gone, before
  # the tests start in parallel: tests started while the prefix was being set
  # up were seen to hang at their exit until ctest's timeout.
  "$build/wine-run.sh" cmd /c exit >/dev/null
  ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600
fi
