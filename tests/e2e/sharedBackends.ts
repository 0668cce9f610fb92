// The shared back ends the global setup started, one per worker, as the workers find them: the
// global setup writes them into the environment the worker processes inherit, and each worker takes
// the one of its parallel index (Playwright keeps that index for a worker started again after a
// failure, so the replacement gets the same back end).
import type { BackendFolders, BridgeAccess } from './backend';

export interface SharedBackend extends BridgeAccess {
  readonly folders: BackendFolders;
}

const VARIABLE = 'OSTREL_E2E_SHARED_BACKENDS';

export function publishSharedBackends(backends: readonly SharedBackend[]): void {
  process.env[VARIABLE] = JSON.stringify(backends);
}

/** The shared back end of this worker. */
export function workerSharedBackend(): SharedBackend {
  const published = process.env[VARIABLE];
  if (published === undefined || published === '') throw new Error('Run through the e2e global setup.');
  const backends = JSON.parse(published) as SharedBackend[];
  const index = Number(process.env.TEST_PARALLEL_INDEX ?? '0');
  const backend = backends[index];
  if (backend === undefined) throw new Error(`No shared back end for worker ${index} (${backends.length} started).`);
  return backend;
}
