import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetStartupOnceSteps, runStartupSteps, type StartupStep } from './startupRunner';
import { MARKERS_V1_KEY, MIGRATION_MARKERS_SETTING, runStartupMigration } from './startupSteps';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { resolveColorScheme } from '../theme/colorScheme';

beforeEach(() => resetStartupOnceSteps());
afterEach(() => {
  setIpcClient(null);
  vi.restoreAllMocks();
});

describe('runStartupSteps', () => {
  it('starts every step in order, each failing on its own', async () => {
    const started: string[] = [];
    const failures: string[] = [];
    const step = (name: string, outcome: 'ok' | 'reject' | 'throw'): StartupStep => ({
      name,
      failureTag: `[${name}]`,
      run: () => {
        started.push(name);
        if (outcome === 'throw') throw new Error(name);
        return outcome === 'reject' ? Promise.reject(new Error(name)) : new Promise<void>(() => undefined);
      },
    });
    runStartupSteps([step('a', 'ok'), step('b', 'reject'), step('c', 'throw'), step('d', 'ok')], (tag) => failures.push(tag));
    expect(started).toEqual(['a', 'b', 'c', 'd']);
    await vi.waitFor(() => expect(failures.sort()).toEqual(['[b]', '[c]']));
  });

  it('runs a one-time step once per page life and undoes listeners on stop', async () => {
    const stopped: string[] = [];
    const steps: StartupStep[] = [
      { name: 'once', once: true, failureTag: '', run: () => void stopped.push('ran-once') },
      { name: 'listener', failureTag: '', run: async () => () => void stopped.push('unlistened') },
    ];
    const stop = runStartupSteps(steps);
    await Promise.resolve();
    await Promise.resolve();
    stop();
    runStartupSteps(steps)();
    await vi.waitFor(() => expect(stopped).toEqual(['ran-once', 'unlistened', 'unlistened']));
  });
});

describe('runStartupMigration', () => {
  function storage(initial: Record<string, string>) {
    const map = new Map(Object.entries(initial));
    return { removeItem: (key: string) => void map.delete(key), map };
  }

  it('clears the old markers once and records it', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    const settings = new Map<string, string>();
    const { calls } = installFakeBackend({
      get_setting: (args) => settings.get((args as { key: string }).key) ?? null,
      set_setting: (args) => void settings.set((args as { key: string }).key, (args as { value: string }).value),
    });
    const first = storage({ [MARKERS_V1_KEY]: '[]', other: 'kept' });
    await runStartupMigration(first);
    expect([...first.map.keys()]).toEqual(['other']);
    expect(settings.get(MIGRATION_MARKERS_SETTING)).toBe('true');

    const second = storage({ [MARKERS_V1_KEY]: '[]' });
    await runStartupMigration(second);
    expect(second.map.has(MARKERS_V1_KEY)).toBe(true);
    expect(calls.filter((call) => call.command === 'set_setting')).toHaveLength(1);
  });

  it('is skipped, touching nothing, while the settings cannot be reached', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    installFakeBackend({});
    const kept = storage({ [MARKERS_V1_KEY]: '[]' });
    await runStartupMigration(kept);
    expect(kept.map.has(MARKERS_V1_KEY)).toBe(true);
    expect(warn.mock.calls[0]?.[0]).toBe('[migrations] doc identity v1 cleanup skipped (settings unreachable):');
  });
});

describe('resolveColorScheme', () => {
  it.each([
    ['system', true, 'dark'],
    ['system', false, 'light'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
  ] as const)('%s with a dark system %s is %s', (preference, systemDark, scheme) => {
    expect(resolveColorScheme(preference, systemDark)).toBe(scheme);
  });
});
