#!/bin/sh
# Runs a Windows program under Wine for CTest: a prepared prefix of our own,
# a persistent wineserver so each start is quick, and Wine's output sent
# through a file, because the explorer.exe it spawns would otherwise hold
# CTest's pipe open for a second after every test.
set -u
: "${WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/brevane-wine}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
wineserver -p >/dev/null 2>&1 || true
out=$(mktemp)
wine "$@" >"$out" 2>&1 </dev/null
status=$?
# Wine writes CRLF line ends for the program's text.
tr -d '\r' <"$out"
rm -f "$out"
exit $status
