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
deadline=$((SECONDS + 30))
while [ $SECONDS -lt $deadline ] && kill -0 $search 2>/dev/null; do sleep 0.1; done
kill $search 2>/dev/null
id=$(xdotool search --name '^Tavrin AI$' 2>/dev/null | head -1)
[ -n "$id" ] || fail "window main did not appear"
echo "PASS: window main appeared"

geometry=$(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "1280x800" ] || fail "window is $geometry, expected 1280x800"
echo "PASS: window main is 1280x800"

xprop -id "$id" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (32 x 32)' || fail "window main has no 32 x 32 default icon"
echo "PASS: window main carries the 32 x 32 default window icon"

# The page has rendered once the window shows the application's first screen, the sign-in page:
# the dark brand panel on the left with the blue logo, the white form side on the right with the
# grey "Sign In" button. A loaded machine has shown the bare page shell for seconds, so the wait
# has a generous bound.
mean() { convert "$1" -crop "$2" +repage -scale '1x1!' -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: 2>/dev/null; }
sign_in_page() {
  local panel logo form button
  panel=$(mean "$1" 400x400+120+200) && logo=$(mean "$1" 30x30+41+41) &&
    form=$(mean "$1" 400x100+800+680) && button=$(mean "$1" 360x30+780+428) || return 1
  awk -v panel="$panel" -v logo="$logo" -v form="$form" -v button="$button" 'BEGIN {
    split(panel, p); split(logo, l); split(form, f); split(button, b)
    dark = p[1] < 48 && p[2] < 48 && p[3] < 48
    blue = l[3] > 160 && l[3] > l[1] + 60 && l[3] > l[2] + 60
    white = f[1] > 245 && f[2] > 245 && f[3] > 245
    grey = b[1] > 70 && b[1] < 160 && b[3] > 70 && b[3] < 170 && b[3] - b[1] < 40
    exit !(dark && blue && white && grey) }'
}
rendered=no
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
  if import -window "$id" "$work/shot.png" 2>/dev/null && sign_in_page "$work/shot.png"; then rendered=yes; break; fi
  sleep 0.2
done
cp "$work/shot.png" "$artifacts/host-window.png" 2>/dev/null
[ "$rendered" = yes ] || fail "the sign-in page never showed (last screenshot in $artifacts/host-window.png)"
echo "PASS: the embedded web application showed its sign-in page (screenshot $artifacts/host-window.png)"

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
