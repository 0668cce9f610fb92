// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { installFakeBackend } from '../ipc/testing';
import { setIpcClient } from '../ipc/client';
import { listenForOpenElsewhere, OPEN_ELSEWHERE_EVENT, OPEN_ELSEWHERE_TITLE, PAGE_HIDDEN_AT_KEY } from './openElsewhere';

function memoryStore() {
  const data = new Map<string, string>();
  return { getItem: (key: string) => data.get(key) ?? null, setItem: (key: string, value: string) => void data.set(key, value) };
}

afterEach(() => {
  vi.restoreAllMocks();
  setIpcClient(null);
});

describe('the open-elsewhere notice', () => {
  it('warns the newer session until dismissed', () => {
    const warning = vi.spyOn(toast, 'warning').mockImplementation(() => 'id');
    const { client } = installFakeBackend();
    const stop = listenForOpenElsewhere(memoryStore(), () => 1_000_000);
    client.emitLocal(OPEN_ELSEWHERE_EVENT, null);
    expect(warning).toHaveBeenCalledWith(OPEN_ELSEWHERE_TITLE, expect.objectContaining({ duration: Number.POSITIVE_INFINITY }));
    stop();
  });

  it('stays quiet right after this tab reloaded, and warns again later', () => {
    const warning = vi.spyOn(toast, 'warning').mockImplementation(() => 'id');
    const { client } = installFakeBackend();
    const store = memoryStore();
    let now = 1_000_000;
    const stop = listenForOpenElsewhere(store, () => now);
    window.dispatchEvent(new Event('pagehide'));
    expect(store.getItem(PAGE_HIDDEN_AT_KEY)).toBe('1000000');
    now += 2_000;
    client.emitLocal(OPEN_ELSEWHERE_EVENT, null);
    expect(warning).not.toHaveBeenCalled();
    now += 60_000;
    client.emitLocal(OPEN_ELSEWHERE_EVENT, null);
    expect(warning).toHaveBeenCalledTimes(1);
    stop();
  });
});
