#!/usr/bin/env bash
# The real host under Xvfb: window `main` shows the embedded web application (screenshot kept in
# the artifacts folder), and closing it ends the process with 0 and nothing on standard output.
#   host-window-test.sh <host> <close_window> <artifacts-dir>   (run inside run-in-xvfb.sh)
set -uo pipefail
host=$1; close_window=$2; artifacts=$3
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -s "$work/err" ] && { echo "--- host stderr"; head -c 4000 "$work/err"; }; exit 1; }

"$host" >"$work/out" 2>"$work/err" &
pid=$!
xdotool search --sync --name '^Tavrin AI$' >/dev/null 2>&1 &
search=$!
for _ in $(seq 1 100); do kill -0 $search 2>/dev/null || break; sleep 0.1; done
kill $search 2>/dev/null
id=$(xdotool search --name '^Tavrin AI$' 2>/dev/null | head -1)
[ -n "$id" ] || fail "window main did not appear"
echo "PASS: window main appeared"

geometry=$(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "1280x800" ] || fail "window is $geometry, expected 1280x800"
echo "PASS: window main is 1280x800"

xprop -id "$id" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (32 x 32)' || fail "window main has no 32 x 32 default icon"
echo "PASS: window main carries the 32 x 32 default window icon"

# The page has rendered once the window is no longer one flat colour.
rendered=no
for _ in $(seq 1 100); do
  if import -window "$id" "$work/shot.png" 2>/dev/null; then
    deviation=$(convert "$work/shot.png" -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)
    if awk -v d="$deviation" 'BEGIN { exit !(d > 0.001) }'; then rendered=yes; break; fi
  fi
  sleep 0.1
done
[ "$rendered" = yes ] || { cp "$work/shot.png" "$artifacts/host-window.png" 2>/dev/null;
  fail "the page never rendered (screenshot in $artifacts/host-window.png)"; }
# Let the application settle (session check, first route) before the picture that is kept.
sleep 3
import -window "$id" "$artifacts/host-window.png" 2>/dev/null || cp "$work/shot.png" "$artifacts/host-window.png"
echo "PASS: the embedded web application rendered (screenshot $artifacts/host-window.png)"

# Shrinking below the minimum width stops at 350; the height has no minimum of its own.
xdotool windowsize "$id" 200 300
for _ in $(seq 1 30); do
  shrunk=$(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$shrunk" = "350x300" ] && break
  sleep 0.1
done
[ "$shrunk" = "350x300" ] || fail "window shrank to $shrunk, expected 350x300"
echo "PASS: window main shrinks to a width of 350 and no less"

"$close_window" 'Tavrin AI' || fail "could not ask the window to close"
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "the host did not end after the window closed"; }
wait $pid
code=$?
[ "$code" = 0 ] || fail "exit code $code after closing the window, expected 0"
[ -s "$work/out" ] && fail "standard output was not empty: $(head -c 500 "$work/out")"
echo "PASS: closing window main ended the process with 0 and nothing on standard output"
