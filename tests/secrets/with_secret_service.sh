#!/bin/sh
# Runs a test program against a real Secret Service: a private session bus (dbus-run-session) with
# gnome-keyring's secrets component, its login keyring created and unlocked with a throwaway
# password. Everything the keyring writes lives in a scratch folder that is removed afterwards, and
# no display is offered, so nothing can prompt. The tests are told that the service must answer.
#
#   with_secret_service.sh <test program> [arguments...]
set -eu

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-secret-service.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run" "$scratch/data" "$scratch/cache" "$scratch/config"

export HOME="$scratch"
export XDG_RUNTIME_DIR="$scratch/run"
export XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_CONFIG_HOME="$scratch/config"
export OSTREL_REQUIRE_SECRET_SERVICE=1
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS || true

# Inside the bus: the keyring runs in the foreground as a child of this shell, so it is stopped by
# its own process id when the tests have run, before the bus goes away.
exec dbus-run-session -- sh -c '
  printf "ostrel-test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
      echo "with_secret_service: gnome-keyring did not come up" >&2
      kill "$keyring" 2>/dev/null || true
      exit 1
    fi
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$keyring" 2>/dev/null || true
  wait "$keyring" 2>/dev/null || true
  exit $status
' sh "$@"
