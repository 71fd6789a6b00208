#!/usr/bin/env bash
# Without a display the shell cannot start: a fatal report on standard error, exit code 101,
# nothing on standard output.   host-no-display-test.sh <host>
set -uo pipefail
host=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/home/data" \
  XDG_CACHE_HOME="$work/home/cache" NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS=disabled: \
  timeout 60 "$host" >"$work/out" 2>"$work/err"
code=$?
[ "$code" = 101 ] || { echo "FAIL: exit code $code, expected 101"; cat "$work/err"; exit 1; }
grep -q "error while running the Tavrin window shell application: cannot open the display" "$work/err" ||
  { echo "FAIL: the fatal report is missing"; cat "$work/err"; exit 1; }
[ -s "$work/out" ] && { echo "FAIL: standard output was not empty"; exit 1; }
echo "PASS: without a display the host reports the failure and exits with 101"

# With both standard streams closed the report is dropped and nothing else changes.
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1 \
  DBUS_SESSION_BUS_ADDRESS=disabled: timeout 60 "$host" >&- 2>&-
code=$?
[ "$code" = 101 ] || { echo "FAIL: exit code $code with closed standard streams, expected 101"; exit 1; }
echo "PASS: with no standard streams the host still ends with 101"
