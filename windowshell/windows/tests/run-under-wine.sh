#!/usr/bin/env bash
# Runs the Windows build's CTest suite under Wine in a throwaway prefix: null graphics driver
# (hidden windows and message loops work without a display), no crash dialog, one persistent
# server for the whole run. The prefix and its server are gone afterwards.
#   run-under-wine.sh <windows build dir> [ctest arguments…]
set -uo pipefail
build=$1
shift
export WINE=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/tavrin-wine.XXXXXX)
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
server=$(dirname "$WINE")/wineserver
[ -x "$server" ] || server=wineserver

stop() {
  "$server" -k 2>/dev/null
  "$server" -w 2>/dev/null
  rm -rf "$WINEPREFIX"
}
trap stop EXIT

"$WINE" wineboot -i >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# The driver is read when the server starts: start it again, keep it, and boot the services
# before the tests so that no test's pipes end up held by them.
"$server" -k 2>/dev/null
"$server" -w 2>/dev/null
"$server" -p
"$WINE" wineboot >/dev/null 2>&1 </dev/null

ctest --test-dir "$build" -j1 --timeout 120 --output-on-failure "$@"
