#!/usr/bin/env bash
# Builds the plug-in and the render tool (Release; quietly, and only what
# changed, so a second run starts at once), then renders a Wipe
# between the two built-in test clips to out.y4m and a gallery of every
# transition to gallery/index.html. With arguments, runs the render tool with
# them instead (see `build/tools/morvane-render --help`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build}
# quietly COMMAND...: runs COMMAND, showing its output only when it fails.
# (CMake's note that it found no host to install into is of no matter to
# the demo, which installs nothing.)
quietly() {
  local output
  if ! output=$("$@" 2>&1); then
    echo "$output" >&2
    echo "demo: failed: $*" >&2
    exit 1
  fi
}
# cached NAME: the value of NAME in the build folder's CMake cache.
cached() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null
}

# Configured once: afterwards the build reconfigures itself when a
# CMakeLists.txt changes. A folder configured otherwise is configured again.
if [ "$(cached CMAKE_BUILD_TYPE)" != Release ] || [ "$(cached MORVANE_BUILD_TOOLS)" != ON ] ||
  [ "$(cached MORVANE_BUILD_TESTS)" != OFF ] || [ "$(cached MORVANE_BUILD_BENCHMARKS)" != OFF ]; then
  # On standard error: with arguments, standard output may be the tool's Y4M.
  echo "demo: building the plug-in and the render tool in $build" >&2
  quietly cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TOOLS=ON \
    -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF
fi
quietly cmake --build "$build" -j"${JOBS:-$(nproc)}" --target morvane-render

render="$build/tools/morvane-render"
if [ $# -gt 0 ]; then
  exec "$render" "$@"
fi
"$render" Wipe dir=3 overlap=1.0 -o "$root/out.y4m"
"$render" --gallery "$root/gallery"
# The tool has said what it wrote; say what to do with it.
echo "demo: play the Wipe with mpv $root/out.y4m (or convert it: ffmpeg -i out.y4m out.mp4)"
echo "demo: open $root/gallery/index.html to watch every transition beside its contact sheet"
