// A private Secret Service for browser tests that keep a session across restarts of the back end:
// a session bus of its own (dbus-run-session) with gnome-keyring's secrets component, its login
// keyring unlocked with a throwaway password, everything in a scratch folder removed at the end.
// The back ends of a test reach it through the environment this gives them.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

export interface SecretService {
  /** The variables that lead a back end to this service. */
  readonly env: NodeJS.ProcessEnv;
  stop(): Promise<void>;
}

const READY_SCRIPT = `
printf "ostrel-test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \\
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then echo "no-keyring"; exit 1; fi
  sleep 0.05
done
echo "$DBUS_SESSION_BUS_ADDRESS"
wait
`;

export async function startSecretService(): Promise<SecretService> {
  const scratch = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-keyring-'));
  const folders = { HOME: scratch, XDG_RUNTIME_DIR: path.join(scratch, 'run'), XDG_DATA_HOME: path.join(scratch, 'data'), XDG_CACHE_HOME: path.join(scratch, 'cache'), XDG_CONFIG_HOME: path.join(scratch, 'config') };
  for (const folder of [folders.XDG_RUNTIME_DIR, folders.XDG_DATA_HOME, folders.XDG_CACHE_HOME, folders.XDG_CONFIG_HOME]) mkdirSync(folder, { mode: 0o700 });
  const { DISPLAY: _display, WAYLAND_DISPLAY: _wayland, DBUS_SESSION_BUS_ADDRESS: _bus, ...inherited } = process.env;
  // Its own process group: stopping it ends the bus, the keyring and the shell together.
  const child = spawn('dbus-run-session', ['--', 'sh', '-c', READY_SCRIPT], { env: { ...inherited, ...folders }, stdio: ['ignore', 'pipe', 'inherit'], detached: true });
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  const address = await new Promise<string>((resolve, reject) => {
    createInterface({ input: child.stdout! }).once('line', (line) => (line.startsWith('no-keyring') ? reject(new Error('gnome-keyring did not come up')) : resolve(line.trim())));
    child.once('exit', (code) => reject(new Error(`the secret service ended at start (code ${code})`)));
  });
  return {
    env: { ...folders, DBUS_SESSION_BUS_ADDRESS: address },
    stop: async () => {
      if (child.exitCode === null && child.pid !== undefined) {
        process.kill(-child.pid, 'SIGTERM');
        await exited;
      }
      rmSync(scratch, { recursive: true, force: true });
    },
  };
}
