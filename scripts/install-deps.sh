#!/usr/bin/env bash
# Installs the Debian packages the build, the tools and the tests need,
# only those that are missing. Run as root or with sudo available.
#   install-deps.sh             the Linux build, its tools and tests
#   install-deps.sh --tests     and what the test stages use beside them
#   install-deps.sh --windows   the Windows cross build alone (MinGW-w64, and
#                               Wine and GoogleTest's sources for its tests)
#   install-deps.sh --wheel     the Linux build and what builds the pip wheels
#                               (python3-build with the hatchling backend)
# The flags combine.
set -euo pipefail

linux=(
  build-essential cmake pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libcli11-dev libwebp-dev
)
windows=(cmake make g++-mingw-w64-x86-64-posix mingw-w64 googletest wine64 wine)
wheel=(python3-build python3-wheel python3-pip python3-hatchling binutils)

packages=()
want_linux=1
tests=0
wheel_linux=0
for arg in "$@"; do
  case $arg in
  --tests) tests=1 ;;
  --windows) packages+=("${windows[@]}"); want_linux=0 ;;
  --wheel) packages+=("${wheel[@]}"); wheel_linux=1 ;;
  *) echo "install-deps: unknown option $arg (use --tests, --windows, --wheel)" >&2; exit 2 ;;
  esac
done
if [ "$tests" = 1 ] || [ "$wheel_linux" = 1 ]; then
  want_linux=1
fi
if [ "$tests" = 1 ]; then
  packages+=(ffmpeg webp)
fi
[ "$want_linux" = 1 ] && packages+=("${linux[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
