#!/usr/bin/env bash
# The run command with the desktop window under Xvfb: closing the window, or a SIGTERM to the
# command, ends the window and the stand-in, and the port is free once the command has exited.
#   run-window-test.sh <repository> <host> <close_window>   (run inside run-in-xvfb.sh)
set -uo pipefail
repo=$1; host=$2; close_window=$3
work=$(mktemp -d)
launcher=""
cleanup() {
  [ -n "$launcher" ] && kill -KILL "$launcher" 2>/dev/null
  for pid in $(cat "$work"/tree-* 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -s "$work/out" ] && { echo "--- run command output"; head -c 4000 "$work/out"; }; exit 1; }

free_port() { node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'; }
port_free() { ! ss -Hltn "sport = :$1" | grep -q .; }
# A process that has ended but not been reaped yet (a zombie) counts as gone.
alive() { [ -r "/proc/$1/stat" ] && ! sed -E 's/^[0-9]+ \(.*\) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'; }
# Every process below a pid.
tree() {
  local children
  children=$(cat /proc/"$1"/task/*/children 2>/dev/null)
  for child in $children; do echo "$child"; tree "$child"; done
}

# Starts the run command (build skipped) and waits for its window; sets $launcher and $port.
start() {
  port=$(free_port)
  (cd "$repo" && exec node --import tsx scripts/launch.ts --skip-build --port "$port" \
     --data-dir "$work/data" --window "$host") >"$work/out" 2>&1 &
  launcher=$!
  for _ in $(seq 1 300); do
    xdotool search --name '^Tavrin AI$' >/dev/null 2>&1 && break
    kill -0 "$launcher" 2>/dev/null || fail "the run command ended before its window appeared"
    sleep 0.1
  done
  xdotool search --name '^Tavrin AI$' >/dev/null 2>&1 || fail "the window did not appear"
  grep -q "running at http://127.0.0.1:$port/" "$work/out" || fail "the stand-in did not start"
  tree "$launcher" >"$work/tree-$1"
  [ "$(wc -l <"$work/tree-$1")" -ge 2 ] || fail "expected the stand-in and the window below the run command"
}

# Waits for the run command to end; checks its exit code, the port and that nothing of it is left.
ended() {
  for _ in $(seq 1 100); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$launcher" 2>/dev/null && fail "the run command did not end ($1)"
  wait "$launcher"; code=$?
  [ "$code" = 0 ] || fail "exit code $code after $1, expected 0"
  port_free "$port" || fail "port $port still taken after $1"
  # The launcher's own helper (the TypeScript loader's compiler) ends as it ends: give it a moment
  # (seconds on a loaded machine; half a minute only catches one that never ends).
  for _ in $(seq 1 600); do
    left=no
    for pid in $(cat "$work/tree-$2"); do alive "$pid" && left=yes; done
    [ "$left" = no ] && break
    sleep 0.05
  done
  for pid in $(cat "$work/tree-$2"); do
    alive "$pid" || continue
    what="$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null); $(cat "/proc/$pid/stat" 2>/dev/null)"
    # It may have ended while it was being described.
    alive "$pid" && fail "process $pid ($what) left after $1"
  done
  xdotool search --name '^Tavrin AI$' >/dev/null 2>&1 && fail "the window is still open after $1"
  [ "$(grep -c 'Tavrin AI stopped; port' "$work/out")" = 1 ] || fail "the stand-in did not say once that it stopped"
  launcher=""
}

start closed
"$close_window" 'Tavrin AI' || fail "could not ask the window to close"
ended "closing the window" closed
echo "PASS: closing the window ended the run command, the stand-in and the window; port free"

start terminated
kill -TERM "$launcher"
ended "a SIGTERM to the run command" terminated
echo "PASS: a SIGTERM to the run command closed the window and ended the stand-in; port free"
