#!/bin/sh
# Installs everything the build and the tests need on a Debian machine.
# Idempotent: packages already present are left alone.
set -eu

PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev valgrind pkg-config \
  googletest libbenchmark-dev zlib1g-dev libpng-dev libspng-dev libstb-dev libdeflate-dev \
  g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686 wine wine32:i386 \
  g++-multilib libbenchmark-dev:i386 zlib1g-dev:i386 libpng-dev:i386 \
  libspng-dev:i386 libdeflate-dev:i386 python3-pefile llvm-14 \
  lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 \
  nodejs chromium chromium-driver python3-selenium wabt dpkg-dev"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "bootstrap: need root (or sudo) to install: $PACKAGES" >&2; exit 1
  fi
fi

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -z "$missing" ]; then
  echo "bootstrap: all packages present"; exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
  echo "bootstrap: no apt-get here; install by hand:$missing" >&2; exit 1
fi

echo "bootstrap: installing$missing"
dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
$SUDO apt-get update
if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing; then
  echo "bootstrap: apt-get could not install:$missing" >&2; exit 1
fi
