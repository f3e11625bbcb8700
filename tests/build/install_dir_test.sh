#!/usr/bin/env bash
# Configures the project, plug-ins only, with stand-in Pythons and checks the
# install folder it picks: recomputed when the Python or its answer changes,
# following a given prefix, kept only when the user gives it.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build

# A Python whose vapoursynth package says it is release $2, in folder $1.
fake_python() {
  local site=$work/$1 release=$2
  mkdir -p "$site/vapoursynth"
  cat >"$site/vapoursynth/__init__.py" <<PY
class _Version:
    release_major = $release
    release_minor = 0
__version__ = _Version()
PY
  cat >"$work/python-$1" <<SH
#!/bin/sh
PYTHONPATH="$site" exec "$(command -v python3)" "\$@"
SH
  chmod +x "$work/python-$1"
  echo "$work/python-$1"
}

configure() {
  cmake -S "$source_dir" -B "$build" -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_TOOLS=OFF \
    -DMORVANE_BUILD_BENCHMARKS=OFF "$@" 2>&1
}

expect() {
  local what=$1 output=$2 pattern=$3
  # CMake wraps warnings: compare with runs of blanks and newlines as one blank.
  if ! tr -s ' \n' '  ' <<<"$output" | grep -qF -- "$pattern"; then
    echo "FAILED: $what: expected '$pattern' in the configure output:" >&2
    echo "$output" >&2
    exit 1
  fi
  echo "ok: $what"
}

py_a=$(fake_python siteA 77)
py_b=$(fake_python siteB 75)
py_old=$(fake_python siteOld 70)
py_none=$work/python-none
printf '#!/bin/sh\nPYTHONPATH=/nonexistent exec "%s" -S "$@"\n' "$(command -v python3)" >"$py_none"
chmod +x "$py_none"

out=$(configure -DPython3_EXECUTABLE="$py_a")
expect "host of release 77" "$out" "Plug-in install folder: $work/siteA/vapoursynth/plugins (the autoload folder"
# A host's folder is absolute: `cmake --install --prefix` leaves it where it
# is, and configure says so.
expect "and says --prefix does not move it" "$out" "\`cmake --install --prefix\` does not move it"
grep -qF "DESTINATION \"$work/siteA/vapoursynth/plugins\"" "$build/src/cmake_install.cmake" ||
  { echo "FAILED: the host's folder is not installed into as it is" >&2; exit 1; }
echo "ok: the host's folder is the destination whatever the prefix"

out=$(configure -DPython3_EXECUTABLE="$py_b")
expect "another Python is taken on reconfigure" "$out" "Plug-in install folder: $work/siteB/vapoursynth/plugins"

out=$(configure -DPython3_EXECUTABLE="$py_old")
expect "a host older than 74 warns" "$out" "older than release 74"
expect "and falls back to the prefix" "$out" "Plug-in install folder: /usr/local/lib/vapoursynth (no host was found)"

out=$(configure -DPython3_EXECUTABLE="$py_none")
expect "a Python without vapoursynth warns" "$out" "cannot import vapoursynth"

out=$(configure -DPython3_EXECUTABLE="$py_a")
expect "the host's folder again once it is found" "$out" "$work/siteA/vapoursynth/plugins"

out=$(configure -DMORVANE_PLUGIN_INSTALL_DIR="$work/mine")
expect "a given folder wins" "$out" "Plug-in install folder: $work/mine (MORVANE_PLUGIN_INSTALL_DIR was given)"
out=$(configure -DPython3_EXECUTABLE="$py_b")
expect "a given folder is kept" "$out" "Plug-in install folder: $work/mine"

out=$(configure -DMORVANE_PLUGIN_INSTALL_DIR= -DCMAKE_INSTALL_PREFIX="$work/prefix" -DMORVANE_INSTALL_BUILD=13)
expect "a given prefix is followed" "$out" "Plug-in install folder: $work/prefix/lib/vapoursynth (CMAKE_INSTALL_PREFIX was given)"
expect "and says --prefix moves it" "$out" "\`cmake --install --prefix DIR\` installs into DIR/lib/vapoursynth"
# The destination is relative, so `cmake --install --prefix` moves it too,
# and the chosen build is the one installed.
grep -q '${CMAKE_INSTALL_PREFIX}/lib/vapoursynth' "$build/src/cmake_install.cmake" ||
  { echo "FAILED: the install destination does not follow --prefix" >&2; exit 1; }
grep -q 'plugins/13/libmorvane.so' "$build/src/cmake_install.cmake" ||
  { echo "FAILED: MORVANE_INSTALL_BUILD=13 does not install the 13-filter build" >&2; exit 1; }
echo "ok: install follows --prefix and installs the chosen build"

out=$(configure -DMORVANE_INSTALL_BUILD=7 || true)
expect "an unknown build is refused" "$out" "MORVANE_INSTALL_BUILD must be one of: full, 13, 2"
