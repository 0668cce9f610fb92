// @vitest-environment jsdom
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { ensureSyntaxTree } from '@codemirror/language';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { markdownLanguage } from '../editor/extensions';
import { headingsField } from '../editor/headings';
import { installFakeBackend } from '../ipc/testing';
import { createMarkersStore } from '../markers/markersStore';
import { showEditor } from '../stagedEdits/handOver';
import { stagedEditsStore } from '../stagedEdits/stagedEditsStore';
import { cancelInlineInsert, EMPTY_ANSWER_TEXT, retryInlineInsert, sectionContext, startInlineInsert } from './inlineInsert';
import { useInlineInsertStore } from './inlineInsertStore';
import { useBackgroundMarksStore } from '../documents/backgroundMarks';
import { occurrenceOf, toggleQuickAnnotation } from './quickAnnotation';
import { askAboutSelection } from './askAboutThis';
import { annotateSelection } from './annotateSelection';
import { isEphemeralDocumentId, resetDocumentIds } from '../documents/documentIds';
import { markersStore } from '../markers/markersStore';
import { OMNIBOX_INSERT_EVENT } from '../chat/omniboxInsert';
import { createSelectionWatch, ERROR_CLEAR_MS, START_WAIT_MS, type SelectionStatus } from './selectionWatch';

const views: EditorView[] = [];
let counter = 0;

function editor(doc: string) {
  const documentId = `insert-doc-${(counter += 1)}`;
  const view = new EditorView({ state: EditorState.create({ doc, extensions: [markdownLanguage(), headingsField] }), parent: document.body.appendChild(document.createElement('div')) });
  views.push(view);
  // The whole text parsed up front: the section lookups parse within a short budget, which a loaded
  // machine may not meet, and would then fall back to the headings the field has seen so far.
  ensureSyntaxTree(view.state, view.state.doc.length, 60_000);
  const forget = showEditor(documentId, view);
  return { view, documentId, forget };
}

afterEach(() => {
  for (const view of views.splice(0)) view.destroy();
  vi.useRealTimers();
});

describe('inline insert', () => {
  it('sends the section around the position, cut to 4000 characters, and does nothing for a blank instruction', async () => {
    const long = 'x'.repeat(5000);
    const { view, documentId } = editor(`# One\n${long}\n# Two\nafter\n# Three\n`);
    const pos = view.state.doc.toString().indexOf('after') + 2;
    expect(sectionContext(view.state, pos)).toEqual({ contextBefore: `# Two\naf`, contextAfter: 'ter\n' });
    expect(sectionContext(view.state, 3000).contextBefore).toHaveLength(3000);
    expect(sectionContext(view.state, 10).contextAfter).toHaveLength(4000);
    const fake = installFakeBackend({ generate_inline_insert: () => 'Written.' });
    expect(startInlineInsert(view, documentId, '   ', 0)).toBe('');
    const started = startInlineInsert(view, documentId, ' Write more ', pos);
    await vi.waitFor(() => expect(stagedEditsStore.getState().hasPendingEdits(documentId)).toBe(true));
    expect(fake.calls[0]!.args).toEqual({ provider: 'Local', input: { instruction: 'Write more', context_before: '# Two\naf', context_after: 'ter\n' }, cancelKey: started });
    expect(fake.calls.map((call) => call.command)).not.toContain('cancel_chat');
    expect(view.state.doc.toString()).not.toContain('Written.');
  });

  it('stops and drops an answer that arrives after a cancel or a restart, and retries after an empty answer', async () => {
    const answers: ((value: unknown) => void)[] = [];
    const fake = installFakeBackend({ generate_inline_insert: () => new Promise((resolve) => answers.push(resolve)), cancel_chat: () => null });
    const { view, documentId } = editor('Text.\n');
    const first = startInlineInsert(view, documentId, 'Go', 5);
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    cancelInlineInsert(documentId);
    // The back end is told to stop the call it runs under the entry's key.
    await vi.waitFor(() => expect(fake.calls.filter((call) => call.command === 'cancel_chat').map((call) => call.args)).toEqual([{ documentId: first }]));
    answers[0]!('Late.');
    const id = startInlineInsert(view, documentId, 'Again', 5);
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    answers[1]!('   ');
    await vi.waitFor(() => expect(useInlineInsertStore.getState().get(documentId)).toMatchObject({ status: 'error', errorMessage: EMPTY_ANSWER_TEXT }));
    expect(stagedEditsStore.getState().hasPendingEdits(documentId)).toBe(false);
    retryInlineInsert(id);
    await vi.waitFor(() => expect(answers).toHaveLength(3));
    answers[2]!('Now.');
    await vi.waitFor(() => expect(stagedEditsStore.getState().getPendingForDocument(documentId)?.resolvedEdits[0]?.newText).toBe('\n\nNow.'));
  });

  it('places the answer where the position moved to, and at the stored place in a document no longer shown', async () => {
    const answers: ((value: unknown) => void)[] = [];
    installFakeBackend({ generate_inline_insert: () => new Promise((resolve) => answers.push(resolve)) });
    const { view, documentId, forget } = editor('Para one.\n\nPara two.\n');
    startInlineInsert(view, documentId, 'Add', 11);
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    forget();
    answers[0]!('Plain.');
    await vi.waitFor(() => expect(stagedEditsStore.getState().getPendingForDocument(documentId)?.resolvedEdits[0]).toMatchObject({ from: 11, to: 11, newText: 'Plain.' }));
    expect(useBackgroundMarksStore.getState().completed[documentId]).toBe(true);
  });
});

describe('quick annotation', () => {
  it('counts occurrences case-insensitively before the selection, and toggles the same occurrence', () => {
    const text = 'Rent and rent and RENT.';
    expect([occurrenceOf(text, 'rent', 9), occurrenceOf(text, 'RENT', 18), occurrenceOf(text, 'rent', 0)]).toEqual([2, 3, undefined]);
    const store = createMarkersStore({ storage: null, target: null });
    expect(toggleQuickAnnotation('doc', { text: 'rent', from: 9, to: 13 }, text, '#eab308', store, () => 5, () => 0.5)).toBeNull();
    const [marker] = store.getState().getAnnotations('doc');
    expect(marker).toMatchObject({ id: 'quick-ann-5-iiiiii', target: { type: 'pattern', text: 'rent', occurrence: 2 }, color: '#eab308', comment: '', resolvedRange: { from: 9, to: 13 } });
    expect(toggleQuickAnnotation('doc', { text: 'Rent', from: 0, to: 4 }, text, '#eab308', store)).toBeNull();
    expect(store.getState().getAnnotations('doc')).toHaveLength(2);
    toggleQuickAnnotation('doc', { text: 'rent', from: 9, to: 13 }, text, '#eab308', store);
    expect(store.getState().getAnnotations('doc').map((entry) => entry.target)).toEqual([{ type: 'pattern', text: 'Rent', occurrence: 1 }]);
    expect([toggleQuickAnnotation('doc', null, text, '', store), toggleQuickAnnotation(null, { text: 'a', from: 0, to: 1 }, text, '', store), toggleQuickAnnotation('doc', { text: '  ', from: 4, to: 5 }, text, '', store)]).toEqual([
      'No selection',
      'No document ID',
      'Selection contains only whitespace',
    ]);
  });
});

describe('annotating a file without an id yet', () => {
  it('writes the session id into the file first, and goes on with it when that fails', async () => {
    resetDocumentIds();
    const text = 'The notice period is one month.';
    const selection = { text: 'notice', from: 4, to: 10 };
    let refuse = false;
    const fake = installFakeBackend({
      peek_or_generate_document_id: (args) => ({ id: (args as { filePath: string }).filePath.includes('b.md') ? 'doc_bbbbbbbbbbbb' : 'doc_aaaaaaaaaaaa', ephemeral: true }),
      commit_document_id: (args) => {
        if (refuse) throw new Error('read-only file');
        return { id: (args as { candidateId: string }).candidateId, diskIdChanged: false };
      },
      rekey_chat_messages: () => null,
      list_indexed_documents: () => [],
    });
    expect(await annotateSelection({ documentId: null, filePath: '/w/a.md', selection, docText: () => text, color: '#eab308' })).toBeNull();
    expect(fake.calls.map((call) => call.command)).toEqual(['peek_or_generate_document_id', 'commit_document_id']);
    expect(isEphemeralDocumentId('doc_aaaaaaaaaaaa')).toBe(false);
    expect(markersStore.getState().getAnnotations('doc_aaaaaaaaaaaa').map((marker) => marker.target)).toEqual([{ type: 'pattern', text: 'notice', occurrence: 1 }]);
    refuse = true;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await annotateSelection({ documentId: null, filePath: '/w/b.md', selection, docText: () => text, color: '#eab308' })).toBeNull();
    expect(warn).toHaveBeenCalledWith('[useQuickAnnotation] commit failed — proceeding with ephemeral id:', expect.any(Error));
    expect(markersStore.getState().getAnnotations('doc_bbbbbbbbbbbb')).toHaveLength(1);
    expect(await annotateSelection({ documentId: 'doc_aaaaaaaaaaaa', filePath: '/w/a.md', selection: null, docText: () => text, color: '#eab308' })).toBe('No selection');
    warn.mockRestore();
  });
});

describe('ask about this', () => {
  it('appends the trimmed selection in quotation marks to the chat input, and nothing for a blank one', () => {
    const heard: unknown[] = [];
    const listener = (event: Event) => heard.push((event as CustomEvent).detail);
    window.addEventListener(OMNIBOX_INSERT_EVENT, listener);
    expect([askAboutSelection('  the notice period \n'), askAboutSelection('   ')]).toEqual([true, false]);
    window.removeEventListener(OMNIBOX_INSERT_EVENT, listener);
    expect(heard).toEqual([{ text: '"the notice period"' }]);
  });
});

describe('selection watch', () => {
  function watch(busy = false) {
    const statuses: SelectionStatus[] = [];
    const state = { busy };
    const handle = createSelectionWatch({ isBusy: () => state.busy, setStatus: (status) => statuses.push(status) });
    return { handle, statuses, state };
  }

  it('flashes the error and clears it when the run never starts', () => {
    vi.useFakeTimers();
    const { handle, statuses } = watch();
    handle.start();
    vi.advanceTimersByTime(START_WAIT_MS);
    expect(statuses).toEqual(['error']);
    vi.advanceTimersByTime(ERROR_CLEAR_MS);
    expect(statuses).toEqual(['error', null]);
  });

  it('keeps loading while the run is busy; clears at once on success and after a flash on failure', () => {
    vi.useFakeTimers();
    const { handle, statuses, state } = watch();
    handle.start();
    state.busy = true;
    handle.busy();
    vi.advanceTimersByTime(START_WAIT_MS * 2);
    expect(statuses).toEqual([]);
    handle.ended(false);
    expect(statuses).toEqual([null]);
    handle.start();
    handle.busy();
    handle.ended(true);
    vi.advanceTimersByTime(ERROR_CLEAR_MS);
    expect(statuses).toEqual([null, 'error', null]);
  });

  it('a run that becomes busy during the error flash turns it back to loading', () => {
    vi.useFakeTimers();
    const { handle, statuses } = watch();
    handle.start();
    vi.advanceTimersByTime(START_WAIT_MS);
    handle.busy();
    vi.advanceTimersByTime(ERROR_CLEAR_MS);
    expect(statuses).toEqual(['error', 'loading']);
  });
});
