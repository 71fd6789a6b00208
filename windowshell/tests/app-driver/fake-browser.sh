#!/usr/bin/env bash
# The "system browser" of the host's application test, started by the desktop for http(s) URLs:
# records the URL, signs in on the stand-in's provider page as the user would (its form, approved),
# then does what the hosted hand-back page does: opens tavrin://auth/callback with the page's query
# through the desktop, which starts the program with that URL.
#   fake-browser.sh <url>     (log in $HOME/browser.log)
set -uo pipefail
url=$1
log=$HOME/browser.log
echo "opened: $url" >>"$log"
fail() { echo "FAIL: $*" >>"$log"; exit 1; }

provider=$(curl -s -o /dev/null -w '%{redirect_url}' "$url") || fail "the authorize URL did not answer"
[[ "$provider" == */auth/v1/provider/* ]] || fail "the authorize URL led to '$provider', not the provider page"
page=$(curl -s "$provider") || fail "the provider page did not answer"
state=$(sed -nE 's/.*name="state" value="([^"]*)".*/\1/p' <<<"$page" | head -1)
[ -n "$state" ] || fail "the provider page has no state field"
back=$(curl -s -o /dev/null -w '%{redirect_url}' --data-urlencode "state=$state" \
  --data-urlencode "email=$TAVRIN_TEST_BROWSER_EMAIL" --data-urlencode "full_name=Desk Top" \
  --data-urlencode "decision=approve" "$provider") || fail "the provider form was not accepted"
echo "hand-back: $back" >>"$log"
[[ "$back" == *"/auth-success?"*"code="* ]] || fail "the provider sent the browser to '$back'"
status=$(curl -s -o /dev/null -w '%{http_code}' "$back")
[ "$status" = 200 ] || fail "the hand-back page answered $status"
gio open "tavrin://auth/callback?${back#*\?}" >>"$log" 2>&1 || fail "the desktop could not open the tavrin URL"
echo "returned: tavrin://auth/callback?${back#*\?}" >>"$log"
