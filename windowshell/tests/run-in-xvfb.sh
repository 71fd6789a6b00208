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
# timeout inside xvfb-run, so xvfb-run always cleans up after itself.
exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" timeout -k 5 120 "$@"
