// @vitest-environment jsdom
import { closeSearchPanel, openSearchPanel, search } from '@codemirror/search';
import { EditorState } from '@codemirror/state';
import { EditorView, runScopeHandlers } from '@codemirror/view';
import { act, cleanup, render, screen } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { editorDocumentId } from '../editor/documentIdFacet';
import { EditorPopups } from '../documentEditor/popups/EditorPopups';
import { editorPopups, isPopupOpen, showPopup } from '../popups/popupField';
import { stagedEditsDisplay } from './editorOperations';
import { handOverMutations, showEditor } from './handOver';
import { stagedEditsReview } from './reviewController';
import { stagedEditsStore } from './stagedEditsStore';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), success: vi.fn() }) }));

// jsdom draws no layout: ranges have no rectangles.
Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
Range.prototype.getBoundingClientRect = () => new DOMRect();

const views: EditorView[] = [];
let documentCounter = 0;

function editor(doc: string) {
  const documentId = `review-doc-${(documentCounter += 1)}`;
  const parent = document.createElement('div');
  document.body.append(parent);
  const view = new EditorView({
    state: EditorState.create({ doc, extensions: [search(), editorPopups(), stagedEditsDisplay(), editorDocumentId.of(() => documentId), stagedEditsReview()] }),
    parent,
  });
  views.push(view);
  showEditor(documentId, view);
  return { view, documentId };
}

const settle = () => act(async () => await new Promise((resolve) => setTimeout(resolve, 0)));

function press(view: EditorView, key: string, modifiers: KeyboardEventInit = {}) {
  return runScopeHandlers(view, new KeyboardEvent('keydown', { key, ...modifiers }), 'editor');
}

afterEach(() => {
  cleanup();
  for (const view of views.splice(0)) view.destroy();
  document.body.innerHTML = '';
});

describe('reviewing staged edits in the editor', () => {
  it('shows pending edits without touching the text; the bar accepts one change at a time', async () => {
    const { view, documentId } = editor('one, two, three.');
    render(<EditorPopups />);
    const setId = handOverMutations(documentId, [
      { type: 'replace', find: 'two', replace: 'TWO' },
      { type: 'delete', find: ' three' },
    ]);
    expect(setId).not.toBe('');
    await settle();
    expect(view.state.doc.toString()).toBe('one, two, three.');
    expect([...view.contentDOM.querySelectorAll('.cm-staged-delete')].map((element) => element.textContent)).toEqual(['two', ' three']);
    expect(view.contentDOM.querySelector('.cm-staged-insert')?.getAttribute('data-edit-id')).toBe(`${setId}_edit_0`);
    expect(screen.getByRole('toolbar', { name: 'Staged edits review' }).textContent).toContain('1/2');

    act(() => screen.getByRole('button', { name: 'Next change' }).click());
    act(() => screen.getByRole('button', { name: 'Accept this change' }).click());
    await settle();
    expect(view.state.doc.toString()).toBe('one, two,.');
    expect(screen.queryByRole('button', { name: 'Accept all changes' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Previous change' })).toBeNull();

    act(() => screen.getByRole('button', { name: 'Reject this change' }).click());
    await settle();
    expect(view.state.doc.toString()).toBe('one, two,.');
    expect(stagedEditsStore.getState().editSets.get(setId)?.status).toBe('partial');
    expect(screen.queryByRole('toolbar')).toBeNull();
    expect(view.contentDOM.querySelector('.cm-staged-delete')).toBeNull();
  });

  it('Mod-Enter accepts and Escape rejects only while a change is pending; an open search panel takes Escape first', async () => {
    const { view, documentId } = editor('alpha beta gamma');
    expect(press(view, 'Escape')).toBe(false);
    expect(press(view, 'Enter', { ctrlKey: true })).toBe(false);
    const setId = handOverMutations(documentId, [
      { type: 'replace', find: 'alpha', replace: 'A' },
      { type: 'replace', find: 'gamma', replace: 'G' },
    ]);
    await settle();
    openSearchPanel(view);
    view.focus();
    press(view, 'Escape');
    expect(stagedEditsStore.getState().editSets.get(setId)?.resolvedEdits.every((edit) => edit.status === 'pending')).toBe(true);
    closeSearchPanel(view);
    expect(press(view, 'Escape')).toBe(true);
    expect(stagedEditsStore.getState().editSets.get(setId)?.resolvedEdits[0]?.status).toBe('rejected');
    await settle();
    expect(press(view, 'Enter', { ctrlKey: true })).toBe(true);
    expect(view.state.doc.toString()).toBe('alpha beta G');
  });

  it('an open editor popup or a dialog in the page takes Escape before the review', async () => {
    const { view, documentId } = editor('alpha beta gamma');
    const setId = handOverMutations(documentId, [{ type: 'replace', find: 'beta', replace: 'B' }]);
    await settle();
    showPopup(view, { id: 'note-editor', kind: 'note-editor', pos: 0, end: 5 });
    expect(press(view, 'Escape')).toBe(true);
    expect(isPopupOpen(view.state, 'note-editor')).toBe(false);
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    document.body.append(dialog);
    expect(press(view, 'Escape')).toBe(false);
    dialog.remove();
    expect(stagedEditsStore.getState().editSets.get(setId)?.status).toBe('pending');
    expect(isPopupOpen(view.state, 'staged-edits-bar')).toBe(true);
    expect(press(view, 'Escape')).toBe(true);
    expect(stagedEditsStore.getState().editSets.get(setId)?.status).toBe('rejected');
  });

  it('does not apply an edit over text typed inside it, tells the user, and still lets it be rejected', async () => {
    const { view, documentId } = editor('keep this sentence');
    const setId = handOverMutations(documentId, [{ type: 'replace', find: 'this', replace: 'that' }]);
    await settle();
    view.dispatch({ changes: { from: 7, insert: 'XX' } });
    await settle();
    press(view, 'Enter', { ctrlKey: true });
    expect(view.state.doc.toString()).toBe('keep thXXis sentence');
    expect(toast.error).toHaveBeenCalled();
    press(view, 'Escape');
    expect(stagedEditsStore.getState().editSets.get(setId)?.status).toBe('rejected');
    expect(view.state.doc.toString()).toBe('keep thXXis sentence');
  });

  it('applies mutations for an empty document at once and defers those for a document not shown', async () => {
    const { view, documentId } = editor('  ');
    expect(handOverMutations(documentId, [{ type: 'append', content: 'Hello' }])).toBe('');
    expect(view.state.doc.toString()).toBe('  Hello');
    expect(stagedEditsStore.getState().hasPendingEdits(documentId)).toBe(false);
    expect(handOverMutations('not-shown', [{ type: 'append', content: 'Later' }])).toBe('');
    expect(stagedEditsStore.getState().deferredMutations['not-shown']?.mutations).toHaveLength(1);
  });
});
