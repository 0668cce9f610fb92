// The local-storage form of the page's persisted stores: `{"state": {...}, "version": N}` under the
// store's key, read once before the first render and merged over the defaults; an unreadable or
// mismatched value leaves the defaults. Writes never throw: a full or disabled storage costs the
// persistence, not the page.

export interface PersistOptions<T> {
  readonly key: string;
  readonly version?: number;
  /** Turns the stored state (any JSON) into valid fields; fields it leaves out keep their defaults. */
  readonly sanitize: (stored: Record<string, unknown>) => Partial<T>;
  readonly storage?: Pick<Storage, 'getItem' | 'setItem'> | null;
}

function defaultStorage(): Pick<Storage, 'getItem' | 'setItem'> | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The stored state of `options.key` merged over `defaults`. */
export function loadPersisted<T extends object>(defaults: T, options: PersistOptions<T>): T {
  const storage = options.storage === undefined ? defaultStorage() : options.storage;
  if (storage === null) return defaults;
  let raw: string | null;
  try {
    raw = storage.getItem(options.key);
  } catch {
    return defaults;
  }
  if (raw === null) return defaults;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (parsed === null || typeof parsed !== 'object') return defaults;
    const record = parsed as { state?: unknown; version?: unknown };
    if ((record.version ?? 0) !== (options.version ?? 0)) return defaults;
    if (record.state === null || typeof record.state !== 'object' || Array.isArray(record.state)) return defaults;
    return { ...defaults, ...options.sanitize(record.state as Record<string, unknown>) };
  } catch {
    return defaults;
  }
}

/** Writes `state` (the persisted fields only) under `options.key`; failures are logged. */
export function savePersisted<T extends object>(state: T, options: Pick<PersistOptions<T>, 'key' | 'version' | 'storage'>): void {
  const storage = options.storage === undefined ? defaultStorage() : options.storage;
  if (storage === null) return;
  try {
    storage.setItem(options.key, JSON.stringify({ state, version: options.version ?? 0 }));
  } catch (error) {
    console.warn(`[persist] could not write ${options.key}:`, error);
  }
}
