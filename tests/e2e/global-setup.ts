// Starts one `ostrel serve` per worker of the run, each with fresh data and configuration folders of
// its own (the start records the acceptance of the legal documents, so the acceptance gate lets every
// test into the application), and hands their origins, the test sessions' tokens and the folders to
// the workers in the environment (see sharedBackends.ts). A worker's tests share its back end one
// after the other; the bridge serves one page session at a time, so no two workers share one.
import type { FullConfig } from '@playwright/test';
import { makeFolders, removeFolders, startBackend, type Backend } from './backend';
import { publishSharedBackends } from './sharedBackends';

async function startShared(): Promise<Backend> {
  const folders = makeFolders();
  try {
    return await startBackend(folders);
  } catch (error) {
    removeFolders(folders);
    throw error;
  }
}

async function stopAll(backends: readonly Backend[]): Promise<void> {
  await Promise.all(backends.map((backend) => backend.stop()));
  for (const backend of backends) removeFolders(backend.folders);
}

export default async function globalSetup(config: FullConfig): Promise<() => Promise<void>> {
  const count = Math.max(1, config.workers);
  const started = await Promise.allSettled(Array.from({ length: count }, () => startShared()));
  const backends = started.flatMap((result) => (result.status === 'fulfilled' ? [result.value] : []));
  const failed = started.find((result): result is PromiseRejectedResult => result.status === 'rejected');
  if (failed !== undefined) {
    await stopAll(backends);
    throw failed.reason;
  }
  publishSharedBackends(backends.map(({ origin, token, folders }) => ({ origin, token, folders })));
  return () => stopAll(backends);
}
