// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setIpcClient } from '../ipc/client';
import { installFakeBackend } from '../ipc/testing';
import { useDocumentsStore } from './documentsStore';
import { FS_CHANGES_SETTLE_MS, followWorkspaceChanges, useExplorerScan } from './explorerScan';

const modified = (path: string) => ({ change_type: 'modified', path });
const created = (path: string) => ({ change_type: 'created', path });

describe('the Explorer following file-system changes', () => {
  let rescans = 0;
  let stop = () => undefined as void;
  let emit: (payload: unknown) => void = () => undefined;

  beforeEach(() => {
    vi.useFakeTimers();
    rescans = 0;
    const { client } = installFakeBackend();
    emit = (payload) => client.emitLocal('fs:changes', payload);
    useExplorerScan.setState({ rescan: async () => void (rescans += 1) });
    useDocumentsStore.setState({ isSyncing: false, syncWrites: new Set() });
    stop = followWorkspaceChanges(() => undefined);
  });

  afterEach(() => {
    stop();
    vi.useRealTimers();
    setIpcClient(null);
  });

  it('rescans once for a run of notices, after they settle', () => {
    emit([created('/w/a.md')]);
    vi.advanceTimersByTime(FS_CHANGES_SETTLE_MS - 100);
    emit([created('/w/b.md')]);
    vi.advanceTimersByTime(FS_CHANGES_SETTLE_MS - 100);
    expect(rescans).toBe(0);
    vi.advanceTimersByTime(100);
    expect(rescans).toBe(1);
  });

  it('holds the notices of a running sync and answers them with one rescan after it', () => {
    useDocumentsStore.setState({ isSyncing: true, syncWrites: new Set(['/w/a.md', '/w/b.md', '/w/c.md']) });
    for (const path of ['/w/a.md', '/w/b.md', '/w/c.md']) {
      emit([modified(path)]);
      vi.advanceTimersByTime(FS_CHANGES_SETTLE_MS * 3);
    }
    expect(rescans).toBe(0);
    useDocumentsStore.setState({ isSyncing: false });
    vi.advanceTimersByTime(FS_CHANGES_SETTLE_MS);
    expect(rescans).toBe(1);
    // The id writes that the watcher reports late ask for nothing more; anything else does.
    emit([modified('/w/c.md')]);
    emit([created('/w/b.md')]);
    vi.advanceTimersByTime(FS_CHANGES_SETTLE_MS * 3);
    expect(rescans).toBe(1);
    emit([modified('/w/c.md'), created('/w/new.md')]);
    vi.advanceTimersByTime(FS_CHANGES_SETTLE_MS);
    expect(rescans).toBe(2);
  });

  it('does not rescan after a sync that no notice came during', () => {
    useDocumentsStore.setState({ isSyncing: true, syncWrites: new Set(['/w/a.md']) });
    useDocumentsStore.setState({ isSyncing: false });
    vi.advanceTimersByTime(FS_CHANGES_SETTLE_MS * 3);
    expect(rescans).toBe(0);
    emit([modified('/w/other.md')]);
    vi.advanceTimersByTime(FS_CHANGES_SETTLE_MS);
    expect(rescans).toBe(1);
  });
});
