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
  if ! npm run build --silent; then
    # The previous build output is still complete; the web build's own failure is reported by its check.
    echo "warning: the web build failed; the embedded assets come from the previous build in $dist" >&2
  fi
  exit 0
fi
echo "web build: $dist/index.html is missing"
npm run build --silent || { echo "error: the web build failed and $dist has no index.html" >&2; exit 1; }
