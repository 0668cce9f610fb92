#!/usr/bin/env bash
# long_calls.sh <ostrel-testing binary> <screenshot to write>
# In the real window under a virtual X display, no call waits for another: the page script
# (long_calls_page.js) starts two conversions that never end (the test flavour's stall hook), then
# an export, a third conversion and a save; each of the last three answers while the two go on.
set -euo pipefail
binary=$1
screenshot=$2
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
workspace="$home/workspace"
mkdir -p "$workspace" "$home/data"
printf '# Note\n\nA line to export.\n' >"$workspace/note.md"
printf '<p>Never converted.</p>' >"$workspace/stall-me-1.html"
printf '<p>Never converted either.</p>' >"$workspace/stall-me-2.html"
printf '<p>Converted at once.</p>' >"$workspace/ordinary.html"
printf 'workspaces:\n  roots:\n    - path: "%s"\n      indexing: false\n' "$workspace" >"$home/data/settings.yaml"
printf '[{"path": "%s"}]' "$home/note.pdf" >"$home/dialogs.json"

export OSTREL_DATA_DIR="$home/data" OSTREL_CONFIG_DIR="$home/config" OSTREL_LOG=debug
export OSTREL_TEST_CONVERSION_STALL=stall-me OSTREL_TEST_CONVERSION_STALL_LIMIT_MS=3600000
export OSTREL_DIALOG_SCRIPT="$home/dialogs.json" OSTREL_TEST_PAGE_SCRIPT="$here/long_calls_page.js"
# WebKit's sandbox needs user namespaces that a container may not give.
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1

# The legal documents accepted beforehand, as a user who has used the program before has.
pending=$("$binary" invoke legal_get_required_acceptances 2>/dev/null)
documents=$(python3 -c 'import json, sys
print(json.dumps({"documents": [{"id": d["id"], "version": d["version"], "locale": "en-US", "acceptance_method": "modal_initial"} for d in json.loads(sys.argv[1])]}))' "$pending")
"$binary" invoke legal_record_acceptances "$documents" >/dev/null 2>&1

log="$home/ostrel.log"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  binary=$0 log=$1 screenshot=$2 home=$3 workspace=$4
  "$binary" >"$log" 2>&1 &
  pid=$!
  answered() {
    [[ -f $home/note.pdf && -f $workspace/ordinary.md ]] && grep -q "A line to export. Saved." "$workspace/note.md"
  }
  # Bounded only against a hang: each step waits for what the page shows.
  for _ in $(seq 1 240); do
    if answered; then break; fi
    if ! kill -0 $pid 2>/dev/null; then
      echo "the program ended before the page had done its steps" >&2
      exit 1
    fi
    sleep 0.5
  done
  import -window root "$screenshot" 2>/dev/null || true
  converting=$(pgrep -P $pid -x ostrel-convert | wc -l)
  kill -KILL $pid
  wait $pid 2>/dev/null || true
  if ! answered; then
    echo "the export, the third conversion or the save did not answer (see the screenshot)" >&2
    exit 1
  fi
  if [[ $converting != 2 ]]; then
    echo "$converting conversions still ran when the others had answered, where two never end" >&2
    exit 1
  fi
' "$binary" "$log" "$screenshot" "$home" "$workspace" || {
  echo "--- program output ---" >&2
  cat "$log" >&2
  exit 1
}
echo "window long calls test passed"
