#!/bin/sh
# Runs the page's browser measurements of bench/ against `ostrel serve` (OSTREL_BINARY, as for the
# browser tests).
set -eu
web_dir=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${OSTREL_BINARY:-}" ]; then
  OSTREL_BINARY=$(realpath -m "$OSTREL_BINARY")
  export OSTREL_BINARY
fi
cd "$web_dir"
NODE_PATH="$web_dir/node_modules${NODE_PATH:+:$NODE_PATH}"
export NODE_PATH
exec "$web_dir/node_modules/.bin/playwright" test -c "$web_dir/playwright.bench.config.ts" "$@"
