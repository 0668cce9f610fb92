#!/usr/bin/env bash
# window_smoke.sh <ostrel binary> <screenshot to write>
set -euo pipefail
binary=$1
screenshot=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
log="$home/ostrel.log"

export OSTREL_DATA_DIR="$home/data" OSTREL_CONFIG_DIR="$home/config" OSTREL_LOG=debug
# WebKit's sandbox needs user namespaces that a container may not give.
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1

xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  "$0" >"$1" 2>&1 &
  pid=$!
  for _ in $(seq 1 120); do
    if grep -q "ostrel_lib: command " "$1" && grep -q "page loaded: ostrel-app://app/index.html" "$1"; then
      sleep 1
      import -window root "$2" 2>/dev/null || true
      kill -TERM $pid
      wait $pid
      exit $?
    fi
    if ! kill -0 $pid 2>/dev/null; then
      echo "the program ended before its page called a command" >&2
      exit 1
    fi
    sleep 0.5
  done
  echo "timed out waiting for the page" >&2
  kill -KILL $pid
  exit 1
' "$binary" "$log" "$screenshot" || {
  echo "--- program output ---" >&2
  cat "$log" >&2
  exit 1
}
grep -q "main window created" "$log"
echo "window smoke test passed"
