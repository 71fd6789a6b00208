#!/usr/bin/env bash
# The real web application in the host, typed into with real X key events at 70 ms a key, against
# the stand-in in test mode:
#   - a fragment, the page reloaded 0, 50 and 200 ms after the last key;
#   - a title left with Escape, the window closed 50 ms after the page has the Escape;
#   - a 5,000-line fragment, the window closed 50 ms after the page has the last key.
# (The close waits for the page to have the keys: keys still queued in the web view when the
# window closes never reach the page, and on a loaded machine the view runs a second or more behind.)
# After each reload or new start the page shows what was typed and the stand-in stores it; and the
# closed window's page ran its pagehide and visibilitychange handlers (which write localStorage).
#   host-kept-typing-test.sh <repository> <app-test-host> <close_window> <artifacts-dir>
#     (inside run-in-xvfb.sh, in a network namespace of its own: the built page talks to the
#      stand-in's default address 127.0.0.1:54321, which is then this test's alone)
set -uo pipefail
repo=$1; host=$2; close_window=$3; artifacts=$4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artifacts"
rm -f "$artifacts/host-kept-typing-failure.png"
work=$(mktemp -d)
standin=; pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$standin" ] && { kill -TERM "$standin" 2>/dev/null; wait "$standin" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  import -window root "$artifacts/host-kept-typing-failure.png" 2>/dev/null
  for f in "$work"/report-* "$work"/*.err "$work"/standin.out; do
    [ -s "$f" ] && { echo "--- $f"; tail -c 3000 "$f"; }
  done
  exit 1
}
backend=http://127.0.0.1:54321
[ -f "$repo/dist/index.html" ] || fail "no web build in $repo/dist"
curl -s -o /dev/null "$backend/" && fail "$backend already answers: this test needs a network namespace of its own"

(cd "$repo" && exec node --import tsx backend/main.ts --port 54321 --memory --test-mode --web-root dist) \
  >"$work/standin.out" 2>"$work/standin.err" &
standin=$!
for _ in $(seq 1 300); do grep -q "is running at" "$work/standin.out" 2>/dev/null && break; sleep 0.1; done
grep -q 'is running at' "$work/standin.out" || fail "the stand-in did not start"
# The host test's user and snippet, and a second snippet with a 5,000-line fragment.
node -e '
  const seed = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const [snippet] = seed.rows.snippets;
  const [fragment] = seed.rows.fragments;
  const lines = Array.from({ length: 5000 }, (_, i) => `    total = total + values[${i}]  # line ${i + 1} of the large fragment`);
  seed.rows.snippets.push({ ...snippet, id: "sn-host-2", title: "Large file", description: "" });
  seed.rows.fragments.push({ ...fragment, id: "fr-host-2", snippet_id: "sn-host-2", title: "Sum", content: lines.join("\n") });
  process.stdout.write(JSON.stringify(seed));
' "$here/app-driver/seed.json" >"$work/seed.json"
curl -sf -H 'Content-Type: application/json' --data-binary @"$work/seed.json" "$backend/__test/seed" >/dev/null ||
  fail "could not seed the user"

# Starts the host with the page driver told which start this is.
start_host() {
  label=$1
  { echo "globalThis.__keptTypingStart = '$label';"; cat "$here/app-driver/kept-typing.js"; } >"$work/driver-$label.js"
  report=$work/report-$label
  TAVRIN_TEST_DRIVER="$work/driver-$label.js" TAVRIN_TEST_REPORT="$report" \
    "$host" >"$work/$label.out" 2>"$work/$label.err" &
  pid=$!
}
# Waits until the driver has reported a line (or a failure).
reported() {
  for _ in $(seq 1 1800); do
    grep -q '^FAIL:' "$report" 2>/dev/null && fail "the page driver: $(grep -m1 '^FAIL:' "$report")"
    grep -qxF "$1" "$report" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || fail "the host ended while waiting for '$1'"
    sleep 0.1
  done
  fail "the page never reported '$1'"
}
reported_prefix() {
  for _ in $(seq 1 1800); do
    grep -q '^FAIL:' "$report" 2>/dev/null && fail "the page driver: $(grep -m1 '^FAIL:' "$report")"
    grep -q "^$1" "$report" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the page never reported '$1…'"
}
# Types as a person does: real key events into the window, one key every 70 ms.
type_keys() {
  local id
  id=$(xdotool search --name '^Tavrin AI$' 2>/dev/null | head -1)
  [ -n "$id" ] || fail "no window to type into"
  xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool type --delay 70 -- "$1"
}
# Closes the window as its close button does; the host must end with 0.
close_and_wait() {
  "$close_window" 'Tavrin AI' || fail "could not ask the window to close"
  for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the host did not end after its window closed"
  wait "$pid"; local code=$?; pid=
  [ "$code" = 0 ] || fail "the host ended with $code after its window closed"
}
# The page's leaving events that the previous page load noted before its window closed.
left_before() {
  reported_prefix "left before $1 load 1: "
  local line
  line=$(grep -m1 "^left before $1 load 1: " "$report")
  [[ "$line" == *pagehide* && "$line" == *visibilitychange* ]] ||
    fail "closing the window did not run the page's pagehide and visibilitychange handlers ($line)"
  echo "PASS: closing the window ran the page's pagehide and visibilitychange handlers, and their localStorage writes were kept"
}
# Waits until the stand-in stores what the driver's "expect fragment <id> <json>" line says.
backend_has_expected() {
  reported_prefix "expect fragment $1 "
  for _ in $(seq 1 600); do
    curl -s "$backend/__test/rows/fragments" >"$work/rows.json"
    # The expected text is read from the report: a large fragment is too long for an argument.
    node -e '
      const fs = require("fs");
      const [rowsFile, id, reportFile] = process.argv.slice(1);
      const prefix = `expect fragment ${id} `;
      const line = fs.readFileSync(reportFile, "utf8").split("\n").find((l) => l.startsWith(prefix));
      const expected = JSON.parse(line.slice(prefix.length));
      const row = JSON.parse(fs.readFileSync(rowsFile, "utf8")).find((r) => r.id === id);
      process.exit(row && row.content === expected ? 0 : 1);
    ' "$work/rows.json" "$1" "$report" && return 0
    sleep 0.1
  done
  fail "the stand-in never stored fragment $1 as typed"
}
backend_title_is() {
  for _ in $(seq 1 600); do
    curl -s "$backend/__test/rows/snippets" | node -e '
      let text = ""; process.stdin.on("data", (d) => (text += d)).on("end", () => {
        const row = JSON.parse(text).find((r) => r.id === process.argv[1]);
        process.exit(row && row.title === process.argv[2] ? 0 : 1);
      });' "$1" "$2" && return 0
    sleep 0.1
  done
  fail "the stand-in never stored the title '$2' for $1"
}

# --- First start: the fragment reloaded 0, 50 and 200 ms after the last key; then the title.
start_host first
for delay in 0 50 200; do
  case $delay in 0) word=' quick' ;; 50) word=' brown' ;; 200) word=' fox' ;; esac
  reported "type: $word"
  type_keys "$word"
  reported "shown: after the reload $delay ms after the last key"
  backend_has_expected fr-host-1
  echo "PASS: the fragment reloaded $delay ms after the last key shows and stores every key"
  # The next case's expectation is reported afresh.
  sed -i "/^expect fragment fr-host-1 /d" "$report"
done
reported 'type title: Closed too soon'
type_keys 'Closed too soon'
xdotool key Escape
reported 'typed: title'
# The person closes the window this soon after leaving the field: the scenario, not a settle.
sleep 0.05
close_and_wait

# --- Second start: the title kept; then the large fragment, the window closed right after it.
start_host second
left_before second
reported 'shown: the title typed before the close'
backend_title_is sn-host-1 'Closed too soon'
echo "PASS: a title left with Escape 50 ms before the window closed shows and is stored"
reported 'type:  kept at the end'
type_keys ' kept at the end'
reported 'typed: large'
# Closed this soon after the last key: again the scenario, not a settle.
sleep 0.05
close_and_wait

# --- Third start: the large fragment kept.
start_host third
left_before third
reported 'shown: of the large snippet after the close'
backend_has_expected fr-host-2
echo "PASS: keys typed into a 5,000-line fragment 50 ms before the window closed show and are stored"
reported 'step: all done'
close_and_wait
