#!/usr/bin/env bash
# The host with the probe page: the page checks the bridge, the access check, events, serving
# and storage, then ends the process with 10 + failures (fresh profile) or 20 + failures (second
# start, storage persisted). Runs it twice on one profile.
#   host-probe-test.sh <probe-host> <artifacts-dir>   (run inside run-in-xvfb.sh)
set -uo pipefail
host=$1; artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_probe() {
  local expected=$1 label=$2
  "$host" >"$work/out" 2>"$work/err" &
  local pid=$!
  # A screenshot while the page shows its results, kept for failures.
  ( sleep 1; id=$(xdotool search --name '^Tavrin AI$' 2>/dev/null | head -1);
    [ -n "$id" ] && import -window "$id" "$artifacts/host-probe-$label.png" 2>/dev/null ) &
  local shooter=$!
  wait $pid
  local code=$?
  wait $shooter 2>/dev/null
  if [ "$code" != "$expected" ]; then
    echo "FAIL: probe run $label ended with $code, expected $expected (10/20 + failed checks; screenshot $artifacts/host-probe-$label.png)"
    [ -f "$HOME/Downloads/probe-failures.txt" ] && { echo "failed checks:"; cat "$HOME/Downloads/probe-failures.txt"; echo; }
    head -c 4000 "$work/err"
    return 1
  fi
  if [ -s "$work/out" ]; then echo "FAIL: probe run $label wrote to standard output"; return 1; fi
  echo "PASS: probe run $label: every check passed (exit code $code)"
}

mkdir -p "$HOME/Downloads"
run_probe 10 first || exit 1
if [ "$(cat "$HOME/Downloads/probe-export.json" 2>/dev/null)" != '{"ok":true}' ]; then
  echo "FAIL: the file written through plugin:fs|write_file is not in Downloads"; exit 1
fi
if [ -e "$HOME/escape.txt" ] || [ -e /etc/tavrin-probe.txt ] || [ -e "$HOME/Downloads/sandboxed.txt" ]; then
  echo "FAIL: a write left the file scope"; exit 1
fi
echo "PASS: plugin:fs|write_file wrote into Downloads and nowhere else"
if [ -n "$(ls -A "$XDG_CONFIG_HOME/autostart" 2>/dev/null)" ]; then
  echo "FAIL: the sandboxed frame's plugin:autostart|enable made a login entry"; exit 1
fi
echo "PASS: the sandboxed frame's commands changed nothing"
run_probe 20 second || exit 1
