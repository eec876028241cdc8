#!/bin/sh
# Builds both libraries and skintool for Windows, shows what the libraries
# export and import, checks them, and renders previews through the built
# DLLs under Wine: the note as a host shows it, the same with its layout
# outlined, and the emoticon sheet. Then the skin studio: the skin tools
# compiled to wasm32 and the page build/studio/skin-studio.html, which
# starts with the brevane.dll built here.
set -eu
cd "$(dirname "$0")/.."
./tools/bootstrap.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target brevane smileys skintool

# One line per imported DLL with the functions taken from it, one per
# export with its ordinal, read from objdump's listing of the headers.
show_imports_and_exports() {
  i686-w64-mingw32-objdump -p "$1" | awk '
    /^Ordinal Base/ { base = $3 }
    /^\tDLL Name:/ { dll = $3; names = ""; next }
    dll != "" && /^\t[0-9a-f]+\t/ { names = names " " $NF; next }
    dll != "" && /^$/ { if (names != "") { print "  imports " dll ":" names; dll = ""; shown++ } next }
    /^\[Ordinal\/Name Pointer\] Table/ { exports = 1; next }
    exports && /^\t\[/ { sub(/\]/, "", $2); printf "  exports @%d %s\n", $2 + base, $3; shown++; next }
    exports && /^$/ { exports = 0 }
    END { if (!shown) print "  no imports, no exports" }'
}

bin=build/windows/bin
for dll in $bin/brevane.dll $bin/smileys.dll; do
  echo "== $dll ($(wc -c <"$dll") bytes)"
  show_imports_and_exports "$dll"
done

# Wine maps the Unix working directory, so relative paths serve as they are.
skintool() { cmake/wine-run.sh $bin/skintool.exe "$@"; }
echo "== skintool check"
# A failed check does not stop the previews: they help to see what is wrong.
status=0
skintool check $bin/brevane.dll || status=1
skintool check $bin/smileys.dll || status=1

out=build/preview
mkdir -p "$out"
echo "== previews"
skintool preview $bin/brevane.dll -o $out/note.png --scale 2
skintool preview $bin/brevane.dll -o $out/note-overlay.png --scale 4 --overlay
skintool sheet $bin/smileys.dll -o $out/emoticons.png --scale 3
echo "previews: $out/note.png $out/note-overlay.png $out/emoticons.png"

echo "== skin studio"
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$jobs"
echo "page: build/studio/skin-studio.html ($(wc -c <build/studio/skin-studio.html) bytes;" \
  "module $(wc -c <build/wasm/bin/studio_core.wasm) bytes)"
exit $status
