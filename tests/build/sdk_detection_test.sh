#!/usr/bin/env bash
# Configures the project, plug-ins only, against stand-in SDKs found through
# pkg-config and checks which headers it picks for each API: an SDK's when it
# has them, the project's own otherwise, and a configure that fails when
# MORVANE_USE_SYSTEM_SDK=ON finds no API 4 header.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An SDK laid out as distribution packages install one, holding copies of the
# project's headers of the APIs named: sdk NAME API...
sdk() {
  local name=$1; shift
  local dir=$work/$name
  mkdir -p "$dir/include/vapoursynth" "$dir/lib/pkgconfig"
  for api in "$@"; do
    cp "$source_dir/include/vsapi$api/"*.h "$dir/include/vapoursynth/"
  done
  cat >"$dir/lib/pkgconfig/vapoursynth.pc" <<EOF
prefix=$dir
includedir=\${prefix}/include/vapoursynth

Name: vapoursynth
Description: stand-in SDK
Version: 66
Cflags: -I\${includedir}
EOF
}
sdk api4 4
sdk both 3 4
sdk api3 3
mkdir -p "$work/none/lib/pkgconfig"

# configure SDK BUILD MODE: the configure output, and its exit status.
configure() {
  PKG_CONFIG_LIBDIR=$work/$1/lib/pkgconfig PKG_CONFIG_PATH= \
    cmake -S "$source_dir" -B "$work/$2" -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_TOOLS=OFF \
      -DMORVANE_BUILD_BENCHMARKS=OFF -DMORVANE_PLUGIN_INSTALL_DIR="$work/plugins" -DMORVANE_USE_SYSTEM_SDK="$3" 2>&1
}

ours="the project's declarations"
failures=0
# Each case: SDK, build folder, mode, then the lines expected (or "fails:
# <message part>").
check() {
  local sdk=$1 build=$2 mode=$3; shift 3
  local out status=0
  out=$(configure "$sdk" "$build" "$mode") || status=$?
  for want in "$@"; do
    if [[ $want == fails:* ]]; then
      [ "$status" -ne 0 ] && tr -s ' \n' '  ' <<<"$out" | grep -qF -- "${want#fails: }" && continue
    else
      [ "$status" -eq 0 ] && grep -qxF -- "-- $want" <<<"$out" && continue
    fi
    echo "FAILED: SDK $sdk, MORVANE_USE_SYSTEM_SDK=$mode: expected '$want' in the configure output:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
    return
  done
  echo "ok: SDK $sdk, MORVANE_USE_SYSTEM_SDK=$mode"
}

inc() { echo "$work/$1/include/vapoursynth"; }
check api4 b1 ON "VapourSynth SDK: $(inc api4) (version 66)" \
  "VapourSynth API 4 headers: $(inc api4) (SDK version 66)" "VapourSynth API 3 headers: $ours"
check both b2 ON "VapourSynth SDK: $(inc both) (version 66)" \
  "VapourSynth API 4 headers: $(inc both) (SDK version 66)" "VapourSynth API 3 headers: $(inc both) (SDK version 66)"
check api3 b3 AUTO "VapourSynth API 4 headers: $ours" "VapourSynth API 3 headers: $(inc api3) (SDK version 66)"
check api3 b4 ON "fails: MORVANE_USE_SYSTEM_SDK=ON but the SDK pkg-config found in $(inc api3) has no VapourSynth4.h"
check none b5 ON "fails: MORVANE_USE_SYSTEM_SDK=ON but pkg-config found no vapoursynth package"
check both b6 OFF "VapourSynth API 4 headers: $ours" "VapourSynth API 3 headers: $ours"
check none b7 AUTO "VapourSynth SDK: not found" "VapourSynth API 4 headers: $ours" "VapourSynth API 3 headers: $ours"
# The same build folder once an SDK is there: looked at afresh.
check both b7 AUTO "VapourSynth API 4 headers: $(inc both) (SDK version 66)" \
  "VapourSynth API 3 headers: $(inc both) (SDK version 66)"
exit $((failures > 0))
