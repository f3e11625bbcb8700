#!/usr/bin/env bash
# Checks Windows plug-in DLLs as a host meets them: each exports its entry
# points alone, undecorated (VapourSynthPluginInit and VapourSynthPluginInit2,
# or VapourSynthPluginInit alone with --api3-only), and imports only Windows'
# own KERNEL32.dll and the C runtime (msvcrt.dll, or the UCRT's ucrtbase.dll
# and api-ms-win-crt-*.dll), so it can be dropped into a plug-in folder as it is.
#   dll_check.sh [--api3-only] OBJDUMP DLL...
set -euo pipefail
expected="VapourSynthPluginInit VapourSynthPluginInit2"
if [ "${1:-}" = --api3-only ]; then
  expected=VapourSynthPluginInit
  shift
fi
objdump=$1
shift

allowed_import='^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'
failed=0
for dll in "$@"; do
  if [ ! -f "$dll" ]; then
    echo "dll_check: $dll was not built" >&2
    failed=1
    continue
  fi
  dump=$("$objdump" -p "$dll")
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' <<<"$dump")
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
  echo "$dll: exports $(echo $exports); imports $(echo $imports)"
  if [ "$(echo $exports)" != "$expected" ]; then
    echo "dll_check: $dll must export $expected and nothing else" >&2
    failed=1
  fi
  for name in $imports; do
    if ! grep -qiE "$allowed_import" <<<"$name"; then
      echo "dll_check: $dll imports $name, which a Windows host does not have" >&2
      failed=1
    fi
  done
done
exit $failed
