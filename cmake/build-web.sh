#!/usr/bin/env bash
# Runs the web build when its output is missing or older than any of its sources.
set -euo pipefail
root=$1
dist=$2
cd "$root"
sources=()
for item in web index.html package.json package-lock.json vite.config.ts tsconfig.json tsconfig.base.json \
            tsconfig.web.json tsconfig.node.json; do
  [ -e "$item" ] && sources+=("$item")
done
if [ -f "$dist/index.html" ]; then
  changed=$(find "${sources[@]}" -type f -newer "$dist/index.html" -print -quit 2>/dev/null || true)
  [ -z "$changed" ] && exit 0
  echo "web build: $changed is newer than $dist/index.html"
  # Embedding the previous output would ship assets older than the sources: fail instead.
  npm run build --silent || { echo "error: the web build failed; $dist is older than its sources" >&2; exit 1; }
  exit 0
fi
echo "web build: $dist/index.html is missing"
npm run build --silent || { echo "error: the web build failed and $dist has no index.html" >&2; exit 1; }
