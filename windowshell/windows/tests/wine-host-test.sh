#!/usr/bin/env bash
# One Windows host test under Wine (prefix and server prepared by run-under-wine.sh).
#   wine-host-test.sh <case> <windows_probe.exe> <tavrin-ai.exe>
# Prints "PASS <case>" when every check held; "FAIL: …" otherwise.
set -uo pipefail
case_name=$1
probe=$2
app=$3
WINE=${WINE:-/usr/lib/wine/wine64}
work=$(mktemp -d)
first=""

cleanup() {
  if [ -n "$first" ] && kill -0 "$first" 2>/dev/null; then kill "$first" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$work"/*.out "$work"/*.err; do
    [ -f "$f" ] && { echo "--- $(basename "$f")"; head -c 4000 "$f" | cut -c1-300; }
  done
  exit 1
}

# /a/b -> Z:\a\b, the form a Windows program reports for a file of the build machine.
windows_path() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
# The hand-over line writes every backslash doubled.
debug_path() { local p; p=$(windows_path "$1"); printf '%s' "${p//\\/\\\\}"; }

# Starts the first instance; it closes itself after $1 hand-overs.
start_first() {
  rm -f "$work/ready"
  TAVRIN_PROBE_HANDOVERS=$1 TAVRIN_PROBE_READY=$(windows_path "$work/ready") "$WINE" "$probe" \
    >"$work/first.out" 2>"$work/first.err" &
  first=$!
  for _ in $(seq 1 300); do
    [ -f "$work/ready" ] && return 0
    kill -0 "$first" 2>/dev/null || fail "the first instance ended early"
    sleep 0.1
  done
  fail "the first instance did not start listening within 30 s"
}

# Waits for the first instance to end; its exit code in $first_status.
wait_first() {
  for _ in $(seq 1 300); do
    kill -0 "$first" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$first" 2>/dev/null && fail "the first instance did not end"
  wait "$first"
  first_status=$?
  first=""
}

# `wine reg query` output without carriage returns.
reg_query() { "$WINE" reg query "$@" 2>/dev/null | tr -d '\r'; }

lines_with() { grep -c -F -- "$1" "$work/first.out" || true; }

case "$case_name" in
hand_over)
  start_first 4
  prefix='a new app instance was opened with '
  suffix=' and the deep link event was already triggered'
  program=$(debug_path "$probe")

  start=$(date +%s%N)
  "$WINE" "$probe" 'tavrin://auth/callback?code=abc123' >"$work/second.out" 2>&1
  status=$?
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$status" = 0 ] || fail "the second start ended with $status"
  grep -q -x -F -- "${prefix}[\"$program\", \"tavrin://auth/callback?code=abc123\"]$suffix" "$work/first.out" ||
    fail "no hand-over line for the deep link"
  grep -F 'EVENT' "$work/first.out" | grep -F 'deep-link://new-url' | grep -q -F '["tavrin://auth/callback?code=abc123"]' ||
    fail "no deep-link event reached the page"
  echo "deep-link second start: exit 0 after ${elapsed} ms"

  "$WINE" "$probe" >"$work/plain.out" 2>&1 || fail "a plain second start did not end with 0"
  grep -q -x -F -- "${prefix}[\"$program\"]$suffix" "$work/first.out" || fail "no hand-over line for the plain start"
  [ "$(lines_with 'EVENT ')" = 1 ] || fail "a plain start emitted a deep-link event"

  # Another mark: answered, ignored.
  TAVRIN_PROBE=send "$WINE" "$probe" 7 '787c7900' >"$work/mark.out" 2>&1 || fail "a message with mark 7 was not answered TRUE"
  [ "$(lines_with "$prefix")" = 2 ] || fail "a message with mark 7 was handled"

  # No NUL and bytes that are no UTF-8: read as the given bytes, replaced.
  TAVRIN_PROBE=send "$WINE" "$probe" 1542 '433a5c7cfffe6f6b' >"$work/invalid.out" 2>&1 || fail "the invalid hand-over was not answered"
  grep -q -x -F -- "${prefix}[\"$(printf '\xef\xbf\xbd\xef\xbf\xbd')ok\"]$suffix" "$work/first.out" ||
    fail "invalid UTF-8 without a NUL was not read as replaced text"

  # One megabyte: the last hand-over; the first instance then closes.
  TAVRIN_PROBE=send "$WINE" "$probe" 1542 big >"$work/big.out" 2>&1 || fail "the 1 MiB hand-over was not answered"
  longest=$(awk '{ if (length($0) > max) max = length($0) } END { print max + 0 }' "$work/first.out")
  [ "$longest" -gt 1048576 ] || fail "the 1 MiB argument did not arrive whole ($longest)"
  wait_first
  [ "$first_status" = 0 ] || fail "the first instance ended with $first_status"
  ;;

scheme_registry)
  start_first 1
  program=$(windows_path "$probe")
  base='HKCU\Software\Classes\tavrin'
  reg_query "$base" /ve | grep -q -F 'REG_SZ    URL:com.tavrin.ai protocol' || fail "base key default value"
  reg_query "$base" /v 'URL Protocol' | grep -q -E '^\s+URL Protocol\s+REG_SZ\s*$' || fail "URL Protocol value"
  reg_query "$base\\DefaultIcon" /ve | grep -q -F "REG_SZ    $program,0" || fail "DefaultIcon value"
  reg_query "$base\\shell\\open\\command" /ve | grep -q -F "REG_SZ    \"$program\" \"%1\"" || fail "open command value"
  # Exact text through an export (UTF-16).
  "$WINE" reg export "$base\\shell\\open\\command" "$(windows_path "$work/command.reg")" /y >/dev/null 2>&1
  iconv -f UTF-16 -t UTF-8 "$work/command.reg" | tr -d '\r' | grep -q -x -F "@=\"\\\"${program//\\/\\\\}\\\" \\\"%1\\\"\"" ||
    fail "exported command text"
  "$WINE" "$probe" >/dev/null 2>&1 || fail "the closing second start failed"
  wait_first
  [ "$first_status" = 0 ] || fail "the first instance ended with $first_status"
  ;;

scheme_registry_refused)
  key='Software\Classes\tavrin'
  TAVRIN_PROBE=lock-key "$WINE" "$probe" "$key" >"$work/lock.out" 2>&1 || fail "cannot make the key read-only"
  TAVRIN_PROBE_HANDOVERS=0 "$WINE" "$probe" >"$work/first.out" 2>"$work/first.err"
  status=$?
  TAVRIN_PROBE=unlock-key "$WINE" "$probe" "$key" >"$work/unlock.out" 2>&1 || fail "cannot unlock the key"
  [ "$status" = 101 ] || fail "a refused registration ended with $status, not 101"
  grep -q -F 'Failed to setup app: ' "$work/first.err" || fail "no \"Failed to setup app: \" report"
  grep -F 'Failed to setup app: ' "$work/first.err"
  ;;

run_key)
  # The answer goes to a file: a graphical program's output through a pipe is not always caught
  # under Wine.
  query_run_key() { TAVRIN_PROBE=run-key "$WINE" "$probe" query >"$1" 2>&1 || fail "the query failed: $(cat "$1")"; }
  run='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
  program=$(windows_path "$probe")
  TAVRIN_PROBE=run-key "$WINE" "$probe" on >"$work/on.out" 2>&1 || fail "switching on failed"
  reg_query "$run" /v 'Tavrin AI' | grep -q -F "REG_SZ    \"$program\"" || fail "the Run value is missing or wrong"
  query_run_key "$work/query-on.out"
  [ "$(tr -d '\r' <"$work/query-on.out")" = enabled ] || fail "not reported as on: $(cat "$work/query-on.out")"
  TAVRIN_PROBE=run-key "$WINE" "$probe" off >"$work/off.out" 2>&1 || fail "switching off failed"
  reg_query "$run" /v 'Tavrin AI' | grep -q -F 'Tavrin AI' && fail "the Run value is still there"
  query_run_key "$work/query-off.out"
  [ "$(tr -d '\r' <"$work/query-off.out")" = disabled ] || fail "not reported as off: $(cat "$work/query-off.out")"
  TAVRIN_PROBE=run-key "$WINE" "$probe" off >"$work/off2.out" 2>&1 || fail "switching off twice failed"
  ;;

url_opening)
  recorder="$work/browser.sh"
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s/opened"\n' "$work" >"$recorder"
  chmod +x "$recorder"
  "$WINE" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$recorder" /f >/dev/null 2>&1
  url='https://example.com/docs?q=1&r=two#part'
  TAVRIN_PROBE=open-url "$WINE" "$probe" "$url" >"$work/open.out" 2>&1 || fail "the opener reported an error"
  for _ in $(seq 1 200); do grep -q -x -F -- "$url" "$work/opened" 2>/dev/null && break; sleep 0.1; done
  "$WINE" reg delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f >/dev/null 2>&1
  grep -q -x -F -- "$url" "$work/opened" 2>/dev/null || fail "the browser hook did not receive $url"
  ;;

missing_streams)
  # No standard handles (a start from the desktop), then streams whose every write fails.
  TAVRIN_PROBE=streams "$WINE" "$probe" "$(windows_path "$work/went-on")" none >"$work/none.out" 2>&1
  status=$?
  [ "$status" = 0 ] || fail "writing without standard handles ended with $status"
  [ -f "$work/went-on" ] || fail "the program stopped at a missing stream"
  [ -s "$work/none.out" ] && fail "text reached a stream that was taken away"
  rm -f "$work/went-on"
  TAVRIN_PROBE=streams "$WINE" "$probe" "$(windows_path "$work/went-on")" >/dev/full 2>/dev/full
  status=$?
  [ "$status" = 0 ] || fail "writing to full streams ended with $status"
  [ -f "$work/went-on" ] || fail "the program stopped at a failing stream"
  ;;

executable_resources)
  TAVRIN_PROBE=resources "$WINE" "$probe" "$(windows_path "$app")" >"$work/resources.out" 2>&1
  status=$?
  tr -d '\r' <"$work/resources.out"
  [ "$status" = 0 ] || fail "the resources differ"
  ;;

restart_and_installer)
  marker=$(windows_path "$work/started")
  TAVRIN_PROBE=restart TAVRIN_PROBE_MARK=$marker "$WINE" "$probe" 'two words' 'tavrin://x?a="b"' 'back\' \
    >"$work/restart.out" 2>&1 || fail "the restart's start failed"
  for _ in $(seq 1 100); do [ -s "$work/started" ] && break; sleep 0.1; done
  [ -s "$work/started" ] || fail "the restarted program did not run"
  [ "$(sed -n 1p "$work/started")" = "$(windows_path "$probe")" ] || fail "the restart started another file"
  [ "$(sed -n '2,$p' "$work/started")" = "$(printf '%s\n' 'two words' 'tavrin://x?a="b"' 'back\')" ] ||
    fail "the restart changed the arguments"
  rm -f "$work/started"
  TAVRIN_PROBE=install TAVRIN_PROBE_MARK=$marker "$WINE" "$probe" >"$work/install.out" 2>&1
  status=$?
  [ "$status" = 0 ] || fail "the process ended with $status after starting the installer"
  for _ in $(seq 1 100); do [ -s "$work/started" ] && break; sleep 0.1; done
  [ -s "$work/started" ] || fail "the installer did not run"
  sed -n 1p "$work/started" | grep -q -E 'tavrin-update-[0-9]+\.exe$' || fail "the installer is not the written package"
  ;;

*)
  fail "unknown case $case_name"
  ;;
esac
echo "PASS $case_name"
