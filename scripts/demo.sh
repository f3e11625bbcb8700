#!/usr/bin/env bash
# Builds the plug-in and the render tool (Release), then renders a Wipe
# between the two built-in test clips to out.y4m and a gallery of every
# transition to gallery/index.html. With arguments, runs the render tool with
# them instead (see `build/tools/morvane-render --help`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

render="$build/tools/morvane-render"
if [ $# -gt 0 ]; then
  exec "$render" "$@"
fi
"$render" Wipe dir=3 overlap=1.0 -o "$root/out.y4m"
"$render" --gallery "$root/gallery"
echo "wrote $root/out.y4m (play it with mpv, or: ffmpeg -i out.y4m out.mp4)"
echo "wrote $root/gallery/index.html (one contact sheet per transition)"
