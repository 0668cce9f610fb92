#!/bin/sh
# Runs the browser tests of tests/e2e against `ostrel serve` (OSTREL_BINARY, default ../build/ostrel-testing);
# with OSTREL_PLAYWRIGHT_CONFIG=playwright.bench.config.ts, the browser measurements of bench/.
# The tests sit outside web/, so their imports are resolved from web/node_modules through NODE_PATH.
set -eu
web_dir=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${OSTREL_BINARY:-}" ]; then
  OSTREL_BINARY=$(realpath -m "$OSTREL_BINARY")
  export OSTREL_BINARY
fi
cd "$web_dir"
NODE_PATH="$web_dir/node_modules${NODE_PATH:+:$NODE_PATH}"
export NODE_PATH
exec "$web_dir/node_modules/.bin/playwright" test -c "$web_dir/${OSTREL_PLAYWRIGHT_CONFIG:-playwright.config.ts}" "$@"
