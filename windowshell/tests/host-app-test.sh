#!/usr/bin/env bash
# The real web application in the host, against the stand-in backend in test mode: the desktop
# sign-in with GitHub through the system browser (a recording double behind the desktop's own URL
# handling) returning through a second start with tavrin://auth/callback?code=…, then a PDF and the
# JSON export written through the save-dialog double and the file command, with a page reload
# between them.
#   host-app-test.sh <repository> <app-test-host> <close_window> <artifacts-dir>
#     (inside run-in-xvfb.sh, in a network namespace of its own: the built page talks to the
#      stand-in's default address 127.0.0.1:54321, which is then this test's alone)
set -uo pipefail
repo=$1; host=$2; close_window=$3; artifacts=$4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artifacts"
rm -f "$artifacts/host-app-failure.png"
work=$(mktemp -d)
standin=; first=
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null
  [ -n "$standin" ] && { kill -TERM "$standin" 2>/dev/null; wait "$standin" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  import -window root "$artifacts/host-app-failure.png" 2>/dev/null
  for f in "$work"/report "$HOME"/browser.log "$work"/*.out "$work"/*.err; do
    [ -s "$f" ] && { echo "--- $f"; tail -c 3000 "$f"; }
  done
  exit 1
}
# Waits until the driver has reported a line (or a failure).
reported() {
  for _ in $(seq 1 1800); do
    grep -q '^FAIL:' "$work/report" 2>/dev/null && fail "the page driver: $(grep -m1 '^FAIL:' "$work/report")"
    grep -qxF "$1" "$work/report" 2>/dev/null && return 0
    kill -0 "$first" 2>/dev/null || fail "the host ended while waiting for '$1'"
    sleep 0.1
  done
  fail "the page never reported '$1'"
}
backend=http://127.0.0.1:54321
[ -f "$repo/dist/index.html" ] || fail "no web build in $repo/dist"
curl -s -o /dev/null "$backend/" && fail "$backend already answers: this test needs a network namespace of its own"

(cd "$repo" && exec node --import tsx backend/main.ts --port 54321 --memory --test-mode --web-root dist) \
  >"$work/standin.out" 2>"$work/standin.err" &
standin=$!
for _ in $(seq 1 300); do grep -q 'is running at' "$work/standin.out" && break; sleep 0.1; done
grep -q 'is running at' "$work/standin.out" || fail "the stand-in did not start"
curl -sf -H 'Content-Type: application/json' --data-binary @"$here/app-driver/seed.json" \
  "$backend/__test/seed" >/dev/null || fail "could not seed the user"

# The system browser for web addresses: the recording double, the desktop's default handler.
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cat >"$XDG_DATA_HOME/applications/test-browser.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Test browser
Exec=bash $here/app-driver/fake-browser.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
ENTRY
printf '[Default Applications]\nx-scheme-handler/http=test-browser.desktop;\nx-scheme-handler/https=test-browser.desktop;\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"
exports=$HOME/Documents/exports
mkdir -p "$exports"

export TAVRIN_TEST_BROWSER_EMAIL=desk-top@example.com
TAVRIN_TEST_DRIVER="$here/app-driver/driver.js" TAVRIN_TEST_REPORT="$work/report" TAVRIN_TEST_SAVE_DIR="$exports" \
  "$host" >"$work/first.out" 2>"$work/first.err" &
first=$!

# --- Desktop sign-in
reported 'step: pressed GitHub'
for _ in $(seq 1 300); do grep -q '^returned: ' "$HOME/browser.log" 2>/dev/null && break; grep -q FAIL "$HOME/browser.log" 2>/dev/null && break; sleep 0.1; done
grep -q '^FAIL' "$HOME/browser.log" && fail "the system browser: $(grep -m1 FAIL "$HOME/browser.log")"
opened=$(sed -n 's/^opened: //p' "$HOME/browser.log" | head -1)
[[ "$opened" == "$backend/auth/v1/authorize?"*"provider=github"* ]] || fail "the browser was given '$opened'"
[[ "$opened" == *"redirect_to=$(node -p 'encodeURIComponent(process.argv[1])' "$backend/auth-success")"* ]] ||
  fail "the sign-in URL does not return to $backend/auth-success: $opened"
echo "PASS: GitHub opened the provider's sign-in URL in the system browser"
link=$(sed -n 's/^returned: //p' "$HOME/browser.log")
[[ "$link" == 'tavrin://auth/callback?code='* ]] || fail "the browser returned '$link'"

reported 'step: signed in at /app'
line="a new app instance was opened with [\"$host\", \"$link\"] and the deep link event was already triggered"
grep -qxF "$line" "$work/first.out" || fail "the running instance did not print the hand-over line: $(cat "$work/first.out")"
# The signed-in page connects its sync client to the stand-in.
for _ in $(seq 1 300); do
  streams=$(curl -s "$backend/__test/sync-streams")
  [[ "$streams" == *'"count":'[1-9]* ]] && break
  sleep 0.1
done
[[ "$streams" == *'"count":'[1-9]* ]] || fail "no sync stream of the signed-in user: $streams"
import -window root "$artifacts/host-app-signed-in.png" 2>/dev/null
echo "PASS: the returning tavrin:// link reached the running page through a second start, which exchanged the code and signed in (sync streams $streams; screenshot $artifacts/host-app-signed-in.png)"

# --- Exports through the save dialog (a folder outside Downloads) and the file command
reported 'step: PDF exported'
pdf=$exports/sorting-helpers.pdf
[ "$(head -c 5 "$pdf" 2>/dev/null)" = '%PDF-' ] || fail "no PDF at $pdf: $(ls -la "$exports")"
pdftotext "$pdf" - 2>/dev/null | grep -q 'Sorting helpers' || fail "the PDF does not hold the snippet's title"
pdftotext "$pdf" - 2>/dev/null | grep -q 'def bubble' || fail "the PDF does not hold the code"
import -window root "$artifacts/host-app-pdf.png" 2>/dev/null
echo "PASS: Export PDF wrote $pdf through the save dialog and the file command"

reported 'step: library shown again after a reload'
echo "PASS: the library opened again after a page reload"

reported 'step: JSON exported'
json=$exports/snippets-export-$(date -u +%F).json
node -e '
  const records = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const ok = Array.isArray(records) && records.length === 1 && records[0].title === "Sorting helpers" &&
    JSON.stringify(records[0]).includes("def bubble");
  if (!ok) { console.log(JSON.stringify(records).slice(0, 500)); process.exit(1); }
' "$json" || fail "the JSON export at $json is wrong: $(ls -la "$exports")"
node -e '
  const asked = require("fs").readFileSync(process.argv[1], "utf8").trim().split("\n").map((l) => JSON.parse(l));
  const [pdf, json] = asked;
  const ok = asked.length === 2 && pdf.defaultPath === "sorting-helpers.pdf" && pdf.filters[0][1].includes("pdf") &&
    json.defaultPath.endsWith(".json") && json.filters[0][1].includes("json");
  if (!ok) { console.log(JSON.stringify(asked)); process.exit(1); }
' "$HOME/Documents/save-dialog.log" || fail "the save dialog was asked for something else"
[ -z "$(ls -A "$HOME/Downloads" 2>/dev/null)" ] || fail "something was written to Downloads: $(ls "$HOME/Downloads")"
echo "PASS: the JSON export wrote $json through the save dialog and the file command"
reported 'step: all done'

"$close_window" 'Tavrin AI' || fail "could not ask the window to close"
for _ in $(seq 1 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the host did not end after its window closed"
wait "$first"; code=$?; first=
[ "$code" = 0 ] || fail "the host ended with $code after its window closed"
echo "PASS: closing the window ended the host with 0"
