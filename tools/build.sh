#!/bin/sh
# Builds both libraries for Windows and shows what they export and import.
set -eu
cd "$(dirname "$0")/.."
./tools/bootstrap.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target brevane smileys

for dll in build/windows/bin/brevane.dll build/windows/bin/smileys.dll; do
  echo "== $dll ($(wc -c <"$dll") bytes)"
  i686-w64-mingw32-objdump -p "$dll" | sed -n '/^The Import Tables/,/^$/p;/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E 'DLL Name|\[' || true
done
