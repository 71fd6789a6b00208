#!/usr/bin/env bash
# Runs a command under a private X server in a hermetic environment: private HOME and XDG folders,
# no session bus, no accessibility bus. The command's exit code is this script's.
#   run-in-xvfb.sh <state-dir> <command> [args...]
set -uo pipefail
state=$1; shift
rm -rf "$state"
mkdir -p "$state/home" "$state/runtime" "$state/data" "$state/cache" "$state/config"
chmod 700 "$state/runtime"
export HOME="$state/home" XDG_RUNTIME_DIR="$state/runtime" XDG_DATA_HOME="$state/data" \
       XDG_CACHE_HOME="$state/cache" XDG_CONFIG_HOME="$state/config" NO_AT_BRIDGE=1 \
       DBUS_SESSION_BUS_ADDRESS=disabled: MESA_SHADER_CACHE_DISABLE=true GTK_A11Y=none LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

# Xvfb takes a display number that is really free and writes it to the descriptor it is given
# (-displayfd) once it accepts clients, so X servers started side by side never collide. By
# default the server resets when its last client leaves and drops a client still connecting at
# that moment ("unable to open display"): a test that starts the host again right after the
# previous one ended lost that race now and then on a busy machine. -noreset keeps it up as is.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$state/display" 2>"$state/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
for _ in $(seq 1 200); do
  grep -q '^[0-9]' "$state/display" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
display=$(grep -m1 '^[0-9]' "$state/display" 2>/dev/null)
[ -n "$display" ] || { echo "FAIL: Xvfb did not start: $(head -c 2000 "$state/xvfb.log")"; exit 1; }
export DISPLAY=":$display"
timeout -k 5 "${TAVRIN_XVFB_TIMEOUT:-120}" "$@"
