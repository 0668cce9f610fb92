// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { installFakeBackend } from '../../ipc/testing';
import { setIpcClient } from '../../ipc/client';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { primeDocumentIdCache, resetDocumentIds } from '../../documents/documentIds';
import { acceptForContract, exceptionsFor, readExceptions, refreshExceptionsForPath, resetExceptionsStore, SAVE_TO_DECIDE, undoException } from './exceptionsStore';

const state = (hash: string) => ({ document_id: 'doc1', trusted: true, hash, exceptions: [] });

beforeEach(() => {
  resetExceptionsStore();
  resetDocumentIds();
  useCurrentDocumentStore.getState().setDocument('/w/contract.md', 'text', true);
  primeDocumentIdCache('/w/contract.md', 'doc1');
  vi.spyOn(toast, 'info').mockImplementation(() => 0);
  vi.spyOn(toast, 'error').mockImplementation(() => 0);
});
afterEach(() => {
  setIpcClient(null);
  vi.restoreAllMocks();
});

describe('the exceptions store', () => {
  it('keeps only the answer of the newest request when an older one answers late', async () => {
    let release: (value: unknown) => void = () => undefined;
    const late = new Promise((resolve) => (release = resolve));
    let reads = 0;
    installFakeBackend({ playbook_exceptions_read: () => (++reads === 1 ? late.then(() => state('old')) : state('new')) });
    const first = readExceptions('doc1');
    await readExceptions('doc1');
    release(null);
    await first;
    expect(exceptionsFor('doc1')?.hash).toBe('new');
  });

  it('writes an accepted deviation with its note trimmed, announces the change and refreshes by path', async () => {
    const { calls } = installFakeBackend({
      playbook_exception_add: () => state('added'),
      playbook_exceptions_read: () => state('reread'),
    });
    const changed = vi.fn();
    window.addEventListener('ostrel:frontmatter-changed', changed);
    expect(await acceptForContract('doc1', { playbookFile: 'nda.playbook.md', positionId: 'cap', acceptedText: 'the passage', note: '   ' })).toBe(true);
    window.removeEventListener('ostrel:frontmatter-changed', changed);
    expect(calls[0]?.args).toEqual({ path: '/w/contract.md', exception: { playbook: 'nda.playbook.md', position: 'cap', accepted_text: 'the passage', note: null } });
    expect(exceptionsFor('doc1')?.hash).toBe('added');
    expect(changed).toHaveBeenCalledTimes(1);
    await refreshExceptionsForPath('/w/contract.md');
    expect(exceptionsFor('doc1')?.hash).toBe('reread');
  });

  it('refuses without a saved file and keeps the state when the back end refuses', async () => {
    installFakeBackend({ playbook_exception_remove: () => { throw new Error('The document changed on disk.'); }, playbook_exceptions_read: () => state('kept') });
    await readExceptions('doc1');
    expect(await undoException('doc1', { document: 'doc1', playbook: 'nda.playbook.md', position: 'cap' })).toBe(false);
    expect(toast.error).toHaveBeenCalledWith('The document changed on disk.');
    expect(exceptionsFor('doc1')?.hash).toBe('kept');
    useCurrentDocumentStore.getState().setDocument('virtual://draft-1', '', true);
    expect(await acceptForContract('virtual://draft-1', { playbookFile: 'nda.playbook.md', positionId: 'cap', acceptedText: null })).toBe(false);
    expect(toast.info).toHaveBeenCalledWith(SAVE_TO_DECIDE);
  });
});
