#!/usr/bin/env bash
# The probe host's desktop services under Xvfb: the URL-scheme registration, a plain second start
# and a deep link handed to the running instance, and an update found, downloaded with progress,
# verified, installed and restarted, then a tampered package refused.
#   host-services-test.sh <probe-host> <probe-key-dir> <update-port> <artifacts-dir>   (inside run-in-xvfb.sh)
set -uo pipefail
host=$1; keys=$2; port=$3; artifacts=$4
mkdir -p "$artifacts" "$HOME/Downloads"
work=$(mktemp -d)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
downloads=$HOME/Downloads
fail() { echo "FAIL: $*"; for f in "$work"/*.err; do [ -s "$f" ] && { echo "--- $f"; head -c 3000 "$f"; }; done; exit 1; }
wait_for() { for _ in $(seq 1 150); do [ -e "$1" ] && return 0; sleep 0.1; done; return 1; }
ms() { echo $(( $(date +%s%N) / 1000000 )); }

# --- Second start and deep link
"$host" tavrin://probe/hand-over >"$work/first.out" 2>"$work/first.err" &
first=$!
wait_for "$downloads/ready.txt" || fail "the running instance never got ready"

desktop="$XDG_DATA_HOME/applications/com.tavrin.ai-tavrin-handler.desktop"
grep -qx "Exec=\"$host\" %u" "$desktop" 2>/dev/null || fail "the scheme handler entry does not name the program: $(cat "$desktop" 2>&1)"
grep -qx 'MimeType=x-scheme-handler/tavrin;' "$desktop" || fail "the scheme handler entry lacks its MimeType"
grep -qx 'x-scheme-handler/tavrin=com.tavrin.ai-tavrin-handler.desktop;' "$XDG_CONFIG_HOME/mimeapps.list" ||
  fail "the scheme handler is not the default in mimeapps.list"
echo "PASS: the tavrin scheme is registered for the running program and is the default handler"

start=$(ms)
"$host" >"$work/plain.out" 2>"$work/plain.err"
code=$?
plain_ms=$(( $(ms) - start ))
[ "$code" = 0 ] || fail "a plain second start ended with $code, expected 0"
[ -s "$work/plain.out" ] && fail "the second process wrote to standard output"
line="a new app instance was opened with [\"$host\"] and the deep link event was already triggered"
for _ in $(seq 1 50); do grep -qxF "$line" "$work/first.out" && break; sleep 0.1; done
grep -qxF "$line" "$work/first.out" || fail "the running instance did not print the hand-over line: $(cat "$work/first.out")"
echo "PASS: a plain second start ends with 0 and the running instance prints its line ($plain_ms ms)"

url='tavrin://auth/callback?code=abc123&state=x'
start=$(ms)
"$host" "$url" >"$work/link.out" 2>"$work/link.err"
code=$?
link_ms=$(( $(ms) - start ))
[ "$code" = 0 ] || fail "the deep-link start ended with $code, expected 0"
wait "$first"
code=$?
[ "$code" = 30 ] || fail "the running instance ended with $code, expected 30 (deep link seen)"
[ "$(cat "$downloads/deep-link.json")" = "[\"$url\"]" ] || fail "the page got $(cat "$downloads/deep-link.json")"
grep -qxF "a new app instance was opened with [\"$host\", \"$url\"] and the deep link event was already triggered" \
  "$work/first.out" || fail "no hand-over line with both arguments: $(cat "$work/first.out")"
echo "PASS: a second start with $url reaches the running page as deep-link://new-url ($link_ms ms)"

# --- Updates, from a server on this machine
serve=$work/serve
mkdir -p "$serve/updates" "$work/app"
cat >"$serve/updates/package" <<'SCRIPT'
#!/bin/sh
# The "new version": records that it was started, and with which arguments.
printf '%s\n' "$*" > "$HOME/Downloads/restarted.txt"
SCRIPT
minisign -S -s "$keys/update.key" -m "$serve/updates/package" -t "tavrin-ai 0.2.0" >/dev/null 2>&1 ||
  fail "minisign could not sign the test package"
signature=$(base64 -w0 "$serve/updates/package.minisig")
cat >"$serve/updates/latest.json" <<JSON
{"version": "0.2.0", "notes": "Faster search", "pub_date": "2025-02-01T10:00:00Z",
 "platforms": {"linux-x86_64": {"url": "http://127.0.0.1:$port/updates/package", "signature": "$signature"},
               "windows-x86_64": {"url": "http://127.0.0.1:$port/updates/other.exe", "signature": "x"}}}
JSON
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$serve" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 50); do curl -sf "http://127.0.0.1:$port/updates/latest.json" >/dev/null && break; sleep 0.1; done
curl -sf "http://127.0.0.1:$port/updates/latest.json" >/dev/null || fail "the update test server did not start on port $port"

cp "$host" "$work/app/tavrin-ai"
"$work/app/tavrin-ai" tavrin://probe/update >"$work/update.out" 2>"$work/update.err"
code=$?
[ "$code" = 0 ] || fail "the updating instance ended with $code, expected 0 (restart): $(cat "$downloads/update-result.json" 2>&1)"
wait_for "$downloads/restarted.txt" || fail "the installed update was not started"
[ "$(cat "$downloads/restarted.txt")" = "tavrin://probe/update" ] || fail "restarted with $(cat "$downloads/restarted.txt")"
cmp -s "$work/app/tavrin-ai" "$serve/updates/package" || fail "the program file was not replaced by the package"
node -e '
  const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const kinds = r.events.filter((e) => e.message).map((e) => e.message.event);
  const size = require("fs").statSync(process.argv[2]).size;
  const started = r.events[0].message;
  const sum = r.events.filter((e) => e.message && e.message.event === "Progress").reduce((n, e) => n + e.message.data.chunkLength, 0);
  const ok = r.info.version === "0.2.0" && r.info.currentVersion === "0.1.4" && r.info.body === "Faster search" &&
    kinds[0] === "Started" && started.data.contentLength === size && kinds.at(-1) === "Finished" && sum === size &&
    r.events.at(-1).end === true;
  if (!ok) { console.log(JSON.stringify(r)); process.exit(1); }
' "$downloads/update-result.json" "$serve/updates/package" || fail "the update events are wrong"
echo "PASS: an update was found, downloaded with progress events, verified, installed and restarted"

# A package changed after signing is refused and nothing is installed.
rm -f "$downloads/update-result.json" "$downloads/restarted.txt"
printf 'echo owned\n' >>"$serve/updates/package"
cp "$host" "$work/app/tavrin-ai"
"$work/app/tavrin-ai" tavrin://probe/update >"$work/tampered.out" 2>"$work/tampered.err"
code=$?
[ "$code" = 31 ] || fail "the tampered update ended with $code, expected 31 (refused)"
grep -q "signature does not verify" "$downloads/update-result.json" || fail "refused for another reason: $(cat "$downloads/update-result.json")"
cmp -s "$work/app/tavrin-ai" "$host" || fail "the program file changed although the package was refused"
[ -e "$downloads/restarted.txt" ] && fail "the tampered package was started"
echo "PASS: a tampered update package is refused and the program stays as it was"
