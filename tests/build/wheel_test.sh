#!/usr/bin/env bash
# Checks the pip wheels scripts/build-wheel.sh made, as pip and a host meet them.
#   wheel_test.sh linux SOURCE DIST VERSION
#       the Linux wheel: its files (the library and its manifest alone), its
#       metadata, and a platform tag no older than the glibc the library needs
#   wheel_test.sh windows SOURCE DIST VERSION
#       the Windows wheel: the DLL and its manifest, tagged win_amd64
#   wheel_test.sh host SOURCE DIST HOST CMAKE_BUILD
#       the Linux wheel installed with pip into an environment holding a copy
#       of the real host HOST (a folder holding site-packages/vapoursynth/):
#       the plug-in autoloads, pip's uninstall takes exactly its files away,
#       and beside a copy installed with `cmake --install` (built in
#       CMAKE_BUILD) only one loads, the host naming the other
# The host's Python 3.12 is MORVANE_PYTHON, or pyenv's 3.12.
set -euo pipefail
mode=$1 source_dir=$2 dist=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# only_wheel PATTERN: the one wheel in the dist folder matching PATTERN.
only_wheel() {
  local found=("$dist"/$1)
  [ ${#found[@]} = 1 ] && [ -f "${found[0]}" ] || fail "expected one wheel $1 in $dist, found: ${found[*]}"
  echo "${found[0]}"
}

# unpack WHEEL: the wheel's files under $work/wheel.
unpack() {
  rm -rf "$work/wheel"
  python3 -m zipfile -e "$1" "$work/wheel"
}

# files_under DIR: every file below DIR, relative to it, sorted.
files_under() {
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

# check_wheel WHEEL TAG LIBRARY MANIFEST_NAME VERSION: the wheel holds the
# library and a manifest naming it under vapoursynth/plugins/morvane/, the
# metadata files and nothing else; its metadata carries the name, the
# project's version, the licence, the README and the Python it needs.
check_wheel() {
  local wheel=$1 tag=$2 library=$3 name=$4 version=$5
  local info=vapoursynth_morvane-$version.dist-info
  unpack "$wheel"
  local expected
  expected=$(printf '%s\n' "vapoursynth/plugins/morvane/$library" vapoursynth/plugins/morvane/manifest.vs \
    "$info/METADATA" "$info/RECORD" "$info/WHEEL" "$info/licenses/LICENSE" | LC_ALL=C sort)
  [ "$(files_under "$work/wheel")" = "$expected" ] ||
    fail "$wheel holds$(printf '\n  %s' $(files_under "$work/wheel"))"$'\n'"instead of$(printf '\n  %s' $expected)"
  echo "ok: $(basename "$wheel") holds the library, its manifest and the metadata alone"

  printf '[VapourSynth Manifest V1]\n%s\n' "$name" | cmp -s - "$work/wheel/vapoursynth/plugins/morvane/manifest.vs" ||
    fail "the manifest does not name $name alone: $(cat "$work/wheel/vapoursynth/plugins/morvane/manifest.vs")"
  echo "ok: the manifest names $name"

  local wheel_file=$work/wheel/$info/WHEEL metadata=$work/wheel/$info/METADATA
  [ "$(grep '^Tag: ' "$wheel_file")" = "Tag: py3-none-$tag" ] || fail "WHEEL tags it $(grep '^Tag: ' "$wheel_file")"
  grep -qx 'Root-Is-Purelib: false' "$wheel_file" || fail "WHEEL calls the library pure Python"
  local field
  for field in 'Name: vapoursynth-morvane' "Version: $version" 'License-Expression: MIT' \
    'Requires-Python: >=3\.[0-9]+' 'Summary: .*VapourSynth.*' 'Description-Content-Type: text/markdown'; do
    grep -qxE "$field" "$metadata" || fail "METADATA has no line '$field':"$'\n'"$(sed '/^$/q' "$metadata")"
  done
  cmp -s "$source_dir/LICENSE" "$work/wheel/$info/licenses/LICENSE" || fail "the wheel's LICENSE is not the project's"
  # The description is the README, after the header's blank line.
  sed '1,/^$/d' "$metadata" | cmp -s - "$source_dir/README.md" || fail "the description is not the README"
  echo "ok: py3-none-$tag; name, version $version, licence MIT, Python and the README as description"
}

# python312: the Python of the real hosts.
python312() {
  if [ -n "${MORVANE_PYTHON:-}" ]; then
    echo "$MORVANE_PYTHON"
    return
  fi
  local root
  root=$(pyenv root 2>/dev/null || echo "${PYENV_ROOT:-$HOME/.pyenv}")
  local found=("$root"/versions/3.12.*/bin/python3.12)
  [ -x "${found[-1]}" ] || fail "no Python 3.12 under $root/versions (give one in MORVANE_PYTHON)"
  echo "${found[-1]}"
}

# in_host SCRIPT: runs SCRIPT in the environment's Python with its host's
# core; its output in $work/out, the host's messages in $work/err.
in_host() {
  "$work/env/bin/python" -c "import vapoursynth as vs
core = vs.core
$1" >"$work/out" 2>"$work/err" || fail "the host failed:"$'\n'"$(cat "$work/out" "$work/err")"
}

case $mode in
linux)
  version=$4
  wheel=$(only_wheel 'vapoursynth_morvane-*-py3-none-manylinux_2_*_x86_64.whl')
  tag=${wheel##*-py3-none-}
  tag=${tag%.whl}
  check_wheel "$wheel" "$tag" libmorvane.so libmorvane "$version"
  library=$work/wheel/vapoursynth/plugins/morvane/libmorvane.so

  # The tag's promise: the library needs no glibc newer than manylinux_2_<N>
  # names, no shared libstdc++ (GLIBCXX, CXXABI) and no library outside those
  # every manylinux system has.
  tag_minor=$(sed -n 's/^manylinux_2_\([0-9]*\)_x86_64$/\1/p' <<<"$tag")
  [ -n "$tag_minor" ] || fail "$tag is no manylinux_2_<N>_x86_64 tag"
  readelf -h "$library" | grep -q 'Machine:.*X86-64' || fail "the library is not for x86-64"
  needs=$(readelf -V "$library" | sed -n 's/.*Name: \([A-Z]*_[0-9.]*\) .*/\1/p' | sort -u)
  [ -n "$needs" ] || fail "readelf shows no symbol versions the library needs"
  ! grep -qE '^(GLIBCXX|CXXABI)_' <<<"$needs" || fail "the library needs the shared libstdc++: $(echo $needs)"
  for need in $(sed -n 's/^GLIBC_2\.\([0-9]*\).*/\1/p' <<<"$needs"); do
    [ "$need" -le "$tag_minor" ] || fail "the library needs GLIBC_2.$need, newer than $tag promises"
  done
  libraries=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for needed in $libraries; do
    grep -qxE 'libc\.so\.6|libm\.so\.6|libgcc_s\.so\.1|ld-linux-x86-64\.so\.2|libpthread\.so\.0|libdl\.so\.2' \
      <<<"$needed" || fail "the library needs $needed, which a manylinux system need not have"
  done
  echo "ok: $tag holds for what the library needs: $(echo $needs); $(echo $libraries)"
  [ "$(nm -D --defined-only "$library" | awk '$2 == "T" { print $3 }' | sort | xargs)" = \
    "VapourSynthPluginInit VapourSynthPluginInit2" ] || fail "the wheel's library does not export its two entry points alone"
  echo "ok: the wheel's library exports VapourSynthPluginInit and VapourSynthPluginInit2"
  ;;

windows)
  version=$4
  wheel=$(only_wheel 'vapoursynth_morvane-*-py3-none-win_amd64.whl')
  check_wheel "$wheel" win_amd64 morvane.dll morvane "$version"
  dll=$work/wheel/vapoursynth/plugins/morvane/morvane.dll
  x86_64-w64-mingw32-objdump -f "$dll" | grep -q 'file format pei-x86-64' || fail "morvane.dll is no 64-bit Windows DLL"
  "$source_dir/tests/build/dll_check.sh" x86_64-w64-mingw32-objdump "$dll"
  echo "ok: the wheel's morvane.dll is a 64-bit Windows DLL with its two entry points and Windows' own imports"
  ;;

host)
  host=$4 cmake_build=$5
  wheel=$(only_wheel 'vapoursynth_morvane-*-py3-none-manylinux_2_*_x86_64.whl')
  version=$(basename "$wheel" | cut -d- -f2)
  major_minor=$(cut -d. -f1,2 <<<"$version")
  [ -d "$host/site-packages/vapoursynth" ] || fail "$host holds no site-packages/vapoursynth/"
  # An environment whose site-packages holds the host, as after a user's
  # `pip install vapoursynth`. (`pip install --target` into a copy of the
  # host's site-packages would skip the vapoursynth/ folder it finds there.)
  "$(python312)" -m venv "$work/env"
  site=$("$work/env/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')
  cp -r "$host/site-packages/." "$site/"
  chmod -R u+w "$site"
  files_under "$site" >"$work/before"
  plugins=$site/vapoursynth/plugins

  "$work/env/bin/python" -m pip install --no-index --disable-pip-version-check "$wheel" >"$work/pip" 2>&1 ||
    fail "pip install failed:"$'\n'"$(cat "$work/pip")"
  # What pip added: the library and the manifest, and its own records.
  added=$(files_under "$site" | LC_ALL=C comm -13 "$work/before" - | grep -v "^vapoursynth_morvane-$version\.dist-info/" || true)
  [ "$added" = "$(printf '%s\n' vapoursynth/plugins/morvane/libmorvane.so vapoursynth/plugins/morvane/manifest.vs)" ] ||
    fail "pip installed$(printf '\n  %s' $added)"
  [ -z "$(files_under "$site" | LC_ALL=C comm -23 "$work/before" -)" ] || fail "pip took host files away"
  echo "ok: pip installed vapoursynth/plugins/morvane/libmorvane.so and manifest.vs beside its records"

  # Autoloaded, with no LoadPlugin: the wheel's library, its version the
  # wheel's, and a Wipe from a grey clip to a white one.
  in_host "
print(core.trans.plugin_path)
print('%d.%d' % (core.trans.version.major, core.trans.version.minor))
a = core.std.BlankClip(width=64, height=32, format=vs.GRAY8, length=20, color=[100])
b = core.std.BlankClip(width=64, height=32, format=vs.GRAY8, length=20, color=[200])
joined = core.trans.Wipe(a, b, overlap=0.5, dir=3)
print(len(joined))
plane = joined.get_frame(15)[0]
print(sorted({plane[0, x] for x in range(64)}))
"
  expect=$(printf '%s\n' "$plugins/morvane/libmorvane.so" "$major_minor" 28 '[100, 200]')
  [ "$(cat "$work/out")" = "$expect" ] || fail "the host showed"$'\n'"$(cat "$work/out" "$work/err")"$'\n'"instead of"$'\n'"$expect"
  ! grep -q morvane "$work/err" || fail "the host said: $(cat "$work/err")"
  echo "ok: $(basename "$host") autoloads core.trans from the wheel's folder, version $major_minor, and wipes"

  "$work/env/bin/python" -m pip uninstall -y --disable-pip-version-check vapoursynth-morvane >"$work/pip" 2>&1 ||
    fail "pip uninstall failed:"$'\n'"$(cat "$work/pip")"
  files_under "$site" | cmp -s "$work/before" - || fail "pip uninstall left$(printf '\n  %s' \
    $(files_under "$site" | LC_ALL=C comm -13 "$work/before" -))"
  in_host "print(hasattr(core, 'trans'))"
  [ "$(cat "$work/out")" = False ] || fail "core.trans is still there after pip uninstall"
  echo "ok: pip uninstall takes the wheel's files away and core.trans with them"

  # The wheel's library beside one `cmake --install` put into the host's
  # folder: the host loads the first it meets and names the other.
  "$work/env/bin/python" -m pip install --no-index --disable-pip-version-check "$wheel" >"$work/pip" 2>&1 ||
    fail "pip install failed:"$'\n'"$(cat "$work/pip")"
  configured=$(cmake -S "$source_dir" -B "$cmake_build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF \
    -DMORVANE_BUILD_TOOLS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF -DPython3_EXECUTABLE="$work/env/bin/python" 2>&1) ||
    fail "configure failed:"$'\n'"$configured"
  grep -qF "Plug-in install folder: $plugins (the autoload folder" <<<"$configured" ||
    fail "configure did not pick the host's folder:"$'\n'"$configured"
  cmake --build "$cmake_build" --target morvane_full -j"${JOBS:-$(nproc)}" >"$work/build" 2>&1 ||
    fail "the build failed:"$'\n'"$(tail -30 "$work/build")"
  cmake --install "$cmake_build" >/dev/null
  [ -f "$plugins/libmorvane.so" ] || fail "cmake --install put no libmorvane.so into $plugins"
  in_host "print(core.trans.plugin_path)"
  loaded=$(cat "$work/out")
  case $loaded in
  "$plugins/libmorvane.so") other=$plugins/morvane/libmorvane.so ;;
  "$plugins/morvane/libmorvane.so") other=$plugins/libmorvane.so ;;
  *) fail "core.trans came from $loaded" ;;
  esac
  message="Plugin $other already loaded (com.trans.morvane) from $loaded"
  grep -qxF "$message" "$work/err" || fail "the host did not say '$message' but:"$'\n'"$(cat "$work/err")"
  echo "ok: with both, $(basename "$host") loads one and says: $message"

  # The README's remedy: remove what cmake --install installed.
  xargs rm <"$cmake_build/install_manifest.txt"
  in_host "print(core.trans.plugin_path)"
  [ "$(cat "$work/out")" = "$plugins/morvane/libmorvane.so" ] && [ ! -s "$work/err" ] ||
    fail "after removing the cmake-installed copy the host showed $(cat "$work/out" "$work/err")"
  echo "ok: once the files of install_manifest.txt are removed, the wheel's library loads alone"
  ;;

*)
  fail "unknown mode $mode (linux, windows or host)"
  ;;
esac
