#!/usr/bin/env bash
# Builds the pip wheels of the plug-in's full build into dist/:
#   vapoursynth_morvane-<version>-py3-none-manylinux_2_<N>_x86_64.whl   Linux x86-64
#   vapoursynth_morvane-<version>-py3-none-win_amd64.whl                64-bit Windows (the MinGW DLL)
# Each installs vapoursynth/plugins/morvane/ into site-packages: the library
# and a manifest.vs naming it, so that a host of release 74 or later
# autoloads exactly that library. Installs what it needs with apt-get.
#   scripts/build-wheel.sh             both wheels
#   scripts/build-wheel.sh --linux     the Linux wheel alone (--windows: the Windows one)
# BUILD_DIR is the Linux plug-in's build folder (build-wheel), WINDOWS_BUILD_DIR
# the Windows one (build-windows, made by scripts/build-windows.sh), DIST_DIR
# where the wheels go (dist); arguments after -- go to CMake, for both builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-wheel}
windows_build=${WINDOWS_BUILD_DIR:-$root/build-windows}
dist=${DIST_DIR:-$root/dist}
jobs=${JOBS:-$(nproc)}
linux=0
windows=0
cmake_args=()
while [ $# -gt 0 ]; do
  case $1 in
  --linux) linux=1 ;;
  --windows) windows=1 ;;
  --) shift; cmake_args=("$@"); break ;;
  *) echo "build-wheel: unknown option $1 (use --linux, --windows, or -- CMAKE-ARGS...)" >&2; exit 2 ;;
  esac
  shift
done
[ $linux = 1 ] || [ $windows = 1 ] || { linux=1; windows=1; }

"$root/scripts/install-deps.sh" --wheel
# Debian's Python, which python3-build and python3-hatchling serve; a Python
# of its own earlier on PATH has neither.
python=/usr/bin/python3
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)

# project_version BUILD_DIR: the version CMake read from the project() call.
project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# manylinux_tag LIBRARY: the manylinux platform tag LIBRARY lives up to, from
# the symbol versions it needs: manylinux_2_<N> for the newest GLIBC_2.<N>
# (2.17 at the least, the oldest glibc the tag's tools still know). libstdc++
# is linked in, so no GLIBCXX or CXXABI version may show up; libgcc_s and the
# glibc libraries are on every manylinux system, with GCC_ versions up to 4.8.0.
manylinux_tag() {
  local library=$1 needed versions other newest_gcc minor
  [ -f "$library" ] || { echo "build-wheel: $library was not built" >&2; return 1; }
  needed=$(objdump -p "$library" | awk '$1 == "NEEDED" { print $2 }')
  other=$(grep -vxE 'libc\.so\.6|libm\.so\.6|libgcc_s\.so\.1|ld-linux-x86-64\.so\.2|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1' \
    <<<"$needed" || true)
  if [ -n "$other" ]; then
    echo "build-wheel: $library needs $(echo $other), which a manylinux system need not have" >&2
    return 1
  fi
  versions=$(objdump -p "$library" | sed -n '/^Version References:/,/^$/p' | awk '$1 ~ /^0x/ { print $4 }')
  other=$(grep -E '^(GLIBCXX|CXXABI)_' <<<"$versions" || true)
  if [ -n "$other" ]; then
    echo "build-wheel: $library needs the shared libstdc++ ($(echo $other)); it should be linked in" >&2
    return 1
  fi
  newest_gcc=$( (echo 4.8.0; sed -n 's/^GCC_//p' <<<"$versions") | sort -V | tail -1)
  if [ "$newest_gcc" != 4.8.0 ]; then
    echo "build-wheel: $library needs GCC_$newest_gcc of libgcc_s, newer than manylinux systems are sure to have" >&2
    return 1
  fi
  minor=$( (echo 17; sed -n 's/^GLIBC_2\.\([0-9]*\).*/\1/p' <<<"$versions") | sort -n | tail -1)
  echo "manylinux_2_${minor}_x86_64"
}

# build_wheel PLATFORM VERSION LIBRARY FOLDER: lays out the wheel's tree in
# FOLDER (the packaging files, README, LICENCE, the library and its manifest)
# and builds the wheel from it with hatchling.
build_wheel() {
  local platform=$1 version=$2 library=$3 stage=$4
  local name
  rm -rf "$stage"
  mkdir -p "$stage/vapoursynth/plugins/morvane"
  cp "$root/packaging/wheel/pyproject.toml" "$root/packaging/wheel/hatch_build.py" "$root/README.md" "$root/LICENSE" \
    "$stage/"
  cp "$library" "$stage/vapoursynth/plugins/morvane/"
  name=$(basename "$library")
  printf '[VapourSynth Manifest V1]\n%s\n' "${name%.*}" >"$stage/vapoursynth/plugins/morvane/manifest.vs"
  # One wheel per platform in dist/: an earlier version's or tag's goes.
  case $platform in
  manylinux_*) rm -f "$dist"/vapoursynth_morvane-*-py3-none-manylinux_*_x86_64.whl ;;
  *) rm -f "$dist"/vapoursynth_morvane-*-py3-none-"$platform".whl ;;
  esac
  # Offline, with the backend Debian installed. Its recorded requirements
  # name editables, which only editable installs import and Debian does
  # not package: the check of them is skipped.
  MORVANE_WHEEL_VERSION=$version MORVANE_WHEEL_PLATFORM=$platform \
    "$python" -m build --wheel --no-isolation --skip-dependency-check --outdir "$dist" "$stage"
  # The backend writes the archive as a private temporary file.
  chmod a+r "$dist"/vapoursynth_morvane-*.whl
}

if [ $linux = 1 ]; then
  # A Release build of the plug-ins alone, with libstdc++ linked in (its
  # symbols stay hidden behind the export list), on the project's own API
  # declarations whatever SDK this machine has. The project's own install
  # rule puts it, stripped, in a folder of the build tree (typed STRING, a
  # relative folder stays relative to the prefix).
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_TOOLS=OFF \
    -DMORVANE_BUILD_BENCHMARKS=OFF -DMORVANE_USE_SYSTEM_SDK=OFF -DMORVANE_INSTALL_BUILD=full \
    -DMORVANE_PLUGIN_INSTALL_DIR:STRING=lib -DCMAKE_SHARED_LINKER_FLAGS=-static-libstdc++ "${cmake_args[@]}"
  cmake --build "$build" -j"$jobs" --target morvane_full
  rm -rf "$build/stripped"
  cmake --install "$build" --prefix "$build/stripped" --strip
  library=$build/stripped/lib/libmorvane.so
  platform=$(manylinux_tag "$library")
  echo "build-wheel: $library fits $platform"
  build_wheel "$platform" "$(project_version "$build")" "$library" "$build/wheel"
fi

if [ $windows = 1 ]; then
  BUILD_DIR=$windows_build JOBS=$jobs "$root/scripts/build-windows.sh" -- "${cmake_args[@]}"
  mkdir -p "$windows_build/stripped/bin"
  x86_64-w64-mingw32-strip --strip-unneeded -o "$windows_build/stripped/bin/morvane.dll" \
    "$windows_build/plugins/full/morvane.dll"
  build_wheel win_amd64 "$(project_version "$windows_build")" "$windows_build/stripped/bin/morvane.dll" \
    "$windows_build/wheel"
fi

ls -1 "$dist"/vapoursynth_morvane-*.whl
