#!/usr/bin/env bash
# Cross-compiles the three plug-ins for 64-bit Windows with MinGW-w64, as
#   build-windows/plugins/full/morvane.dll
#   build-windows/plugins/13/morvane.dll
#   build-windows/plugins/2/morvane.dll
# and checks that each exports VapourSynthPluginInit alone and needs no DLL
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
  if ! answer=$("$build/wine-run.sh" cmd /c echo wine-runs 2>&1) || [[ $answer != *wine-runs* ]]; then
    echo "build-windows: Wine cannot run Windows programs on this machine:" >&2
    echo "$answer" >&2
    exit 1
  fi
fi

cmake --build "$build" -j"$jobs"

# check_dll FILE: one export, VapourSynthPluginInit undecorated, and imports
# of Windows' own DLLs and the C runtime only.
allowed_import='^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'
check_dll() {
  local dll=$1 dump exports imports bad=0
  dump=$("$objdump" -p "$dll")
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' <<<"$dump")
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
  echo "${dll#"$build"/}: exports $(echo $exports); imports $(echo $imports)"
  if [ "$exports" != VapourSynthPluginInit ]; then
    echo "build-windows: $dll must export VapourSynthPluginInit alone" >&2
    bad=1
  fi
  local dll_name
  for dll_name in $imports; do
    if ! grep -qiE "$allowed_import" <<<"$dll_name"; then
      echo "build-windows: $dll imports $dll_name, which a Windows host does not have" >&2
      bad=1
    fi
  done
  return $bad
}

failed=0
for profile in full 13 2; do
  dll=$build/plugins/$profile/morvane.dll
  if [ ! -f "$dll" ]; then
    echo "build-windows: $dll was not built" >&2
    failed=1
    continue
  fi
  check_dll "$dll" || failed=1
done
[ $failed = 0 ] || exit 1

if [ $tests = ON ]; then
  ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600
fi
