// Starting and ending `ostrel serve` for the browser tests: the global setup's shared back ends (one
// per worker), and back ends of their own for tests that stop one or need a set-up of their own
// (their own data folders and ports keep them apart).
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { workerSharedBackend } from './sharedBackends';

// Bounds a hang only: a loaded machine may take several seconds to start the program.
const START_TIMEOUT_MS = 60_000;

export function resolveBinary(): string {
  const configured = process.env.OSTREL_BINARY;
  const binary = configured !== undefined && configured !== '' ? path.resolve(configured) : path.resolve(__dirname, '../../build/ostrel-testing');
  if (!existsSync(binary)) throw new Error(`The ostrel-testing binary was not found at ${binary}; build it or set OSTREL_BINARY.`);
  return binary;
}

export interface BackendFolders {
  readonly root: string;
  readonly dataDir: string;
  readonly configDir: string;
}

/** Fresh data and configuration folders under one temporary folder. */
export function makeFolders(): BackendFolders {
  const root = mkdtempSync(path.join(tmpdir(), 'ostrel-e2e-'));
  return { root, dataDir: path.join(root, 'data'), configDir: path.join(root, 'config') };
}

/** How a test reaches a running back end: its origin and a session of its own (not the page's). */
export interface BridgeAccess {
  readonly origin: string;
  readonly token: string;
}

export interface Backend extends BridgeAccess {
  /** The address the back end printed (its one-time code is spent by the start, for the test's session). */
  readonly printed: string;
  readonly port: number;
  readonly folders: BackendFolders;
  /** Ends the process: SIGTERM, then SIGKILL after 5 s. */
  stop(): Promise<void>;
  /** Ends the process at once, as a crash would. */
  kill(): Promise<void>;
  /** A fresh page address with a one-time code, as a user would open it. */
  pageAddress(): Promise<string>;
}

/** Exchanges the one-time code of `address` for a session, as the page does. */
export async function openSession(address: string): Promise<BridgeAccess> {
  const url = new URL(address);
  const response = await fetch(new URL('/session', url.origin), {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ code: url.searchParams.get('code') ?? '' }),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`opening a session failed (${response.status}): ${text}`);
  return { origin: url.origin, token: (JSON.parse(text) as { token: string }).token };
}

/** A fresh page address of the back end that `access` reaches. */
export async function freshPageAddress(access: BridgeAccess): Promise<string> {
  const response = await fetch(new URL('/session/code', access.origin), {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-ostrel-token': access.token },
    body: '{}',
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`asking for a page address failed (${response.status}): ${text}`);
  return `${access.origin}/?code=${(JSON.parse(text) as { code: string }).code}`;
}

function environment(folders: BackendFolders, extra: NodeJS.ProcessEnv = {}): NodeJS.ProcessEnv {
  return { ...process.env, ...extra, OSTREL_DATA_DIR: folders.dataDir, OSTREL_CONFIG_DIR: folders.configDir };
}

function firstLine(child: ChildProcess, log: string[]): Promise<string> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`ostrel serve printed no address within ${START_TIMEOUT_MS} ms.\n${log.join('')}`)), START_TIMEOUT_MS);
    createInterface({ input: child.stdout! }).once('line', (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`ostrel serve ended before printing its address (code ${code}, signal ${signal}).\n${log.join('')}`));
    });
  });
}

export interface StartOptions {
  /** Added to the environment (for example `OSTREL_DIALOG_SCRIPT`, the file of scripted file-dialog answers). */
  readonly env?: NodeJS.ProcessEnv;
  /**
   * Records the acceptance of the legal documents once the back end runs (the default), so that the
   * page opens the application; false leaves them pending for the tests of the acceptance itself.
   */
  readonly acceptLegal?: boolean;
  /** The program to run in place of the binary under test (a copy of it, for the updater's tests). */
  readonly binary?: string;
}

/** Starts `ostrel serve` on `port` (0 picks a free one) with the given folders. */
export async function startBackend(folders: BackendFolders = makeFolders(), port = 0, options: StartOptions = {}): Promise<Backend> {
  const log: string[] = [];
  const child = spawn(options.binary ?? resolveBinary(), ['serve', '--port', String(port)], { env: environment(folders, options.env), stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderr!.on('data', (chunk: Buffer) => {
    log.push(chunk.toString());
    if (process.env.OSTREL_E2E_VERBOSE === '1') process.stderr.write(chunk);
  });
  let printed: string;
  let access: BridgeAccess;
  try {
    printed = await firstLine(child, log);
    access = await openSession(printed);
  } catch (error) {
    child.kill('SIGKILL');
    throw error;
  }
  const exited = new Promise<void>((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once('exit', () => resolve());
  });
  const end = async (signal: NodeJS.Signals) => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill(signal);
      const timer = setTimeout(() => child.kill('SIGKILL'), 5_000);
      await exited;
      clearTimeout(timer);
    }
  };
  const backend: Backend = {
    ...access,
    printed,
    port: Number(new URL(printed).port),
    folders,
    stop: () => end('SIGTERM'),
    kill: () => end('SIGKILL'),
    pageAddress: () => freshPageAddress(access),
  };
  if (options.acceptLegal !== false) {
    try {
      await acceptLegalDocuments(access);
    } catch (error) {
      await backend.kill();
      throw error;
    }
  }
  return backend;
}

export function removeFolders(folders: BackendFolders): void {
  rmSync(folders.root, { recursive: true, force: true });
}

/**
 * Asks the running back end of `folders` to open `files`, as a second launch of the program does:
 * it hands the paths over (granting them) and the page opens them as tabs. `env` is the running
 * back end's own additions (a private keyring's variables also move the runtime folder it listens in).
 */
export function openInRunningBackend(folders: BackendFolders, files: readonly string[], env: NodeJS.ProcessEnv = {}): void {
  const result = spawnSync(resolveBinary(), [...files], { env: environment(folders, env), timeout: 60_000, encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`the second launch failed (status ${result.status}): ${result.stderr}`);
}

/** The folders of this worker's shared back end, that the global setup started. */
export function sharedFolders(): BackendFolders {
  return workerSharedBackend().folders;
}

/** Calls one command of the back end that `access` reaches, as the page does. */
export async function invokeCommand(access: BridgeAccess, command: string, args: object = {}): Promise<unknown> {
  const response = await fetch(new URL(`/ipc/${encodeURIComponent(command)}`, access.origin), {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-ostrel-token': access.token },
    body: JSON.stringify(args),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${command} failed (${response.status}): ${text}`);
  return text === '' ? null : (JSON.parse(text) as unknown);
}

/** Records the acceptance of every legal document the back end still asks for. */
export async function acceptLegalDocuments(access: BridgeAccess): Promise<void> {
  const pending = (await invokeCommand(access, 'legal_get_required_acceptances')) as { id: string; version: string }[];
  if (!Array.isArray(pending) || pending.length === 0) return;
  const documents = pending.map((document) => ({ id: document.id, version: document.version, locale: 'en-US', acceptance_method: 'modal_initial' }));
  await invokeCommand(access, 'legal_record_acceptances', { documents });
}
