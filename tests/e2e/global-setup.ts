// Starts one `ostrel serve` for the whole run with fresh data and configuration folders, and hands
// the page address (with its token) to the tests in OSTREL_PAGE_URL.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

const START_TIMEOUT_MS = 20_000;

function resolveBinary(): string {
  const configured = process.env.OSTREL_BINARY;
  const binary = configured !== undefined && configured !== ''
    ? path.resolve(configured)
    : path.resolve(__dirname, '../../build/ostrel');
  if (!existsSync(binary)) {
    throw new Error(`The ostrel binary was not found at ${binary}; build it or set OSTREL_BINARY.`);
  }
  return binary;
}

function firstLine(child: ChildProcess, log: string[]): Promise<string> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`ostrel serve printed no address within ${START_TIMEOUT_MS} ms.\n${log.join('')}`)), START_TIMEOUT_MS);
    const lines = createInterface({ input: child.stdout! });
    lines.once('line', (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`ostrel serve ended before printing its address (code ${code}, signal ${signal}).\n${log.join('')}`));
    });
  });
}

export default async function globalSetup(): Promise<() => Promise<void>> {
  const binary = resolveBinary();
  const root = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-'));
  const dataDir = path.join(root, 'data');
  const configDir = path.join(root, 'config');
  const log: string[] = [];

  const child = spawn(binary, ['serve', '--port', '0'], {
    env: { ...process.env, OSTREL_DATA_DIR: dataDir, OSTREL_CONFIG_DIR: configDir },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.stderr!.on('data', (chunk: Buffer) => {
    log.push(chunk.toString());
    if (process.env.OSTREL_E2E_VERBOSE === '1') process.stderr.write(chunk);
  });

  let address: string;
  try {
    address = await firstLine(child, log);
    new URL(address);
  } catch (error) {
    child.kill('SIGKILL');
    rmSync(root, { recursive: true, force: true });
    throw error;
  }
  process.env.OSTREL_PAGE_URL = address;
  process.env.OSTREL_E2E_DATA_DIR = dataDir;

  return async () => {
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 5_000);
      await exited;
      clearTimeout(timer);
    }
    rmSync(root, { recursive: true, force: true });
  };
}
