// Writing new text at the caret from an instruction: the request with the section's text around the
// position, and the answer staged as a proposed insertion (never written into the text directly),
// at the insert menu's position as the editor kept it in step, or at the stored position in a
// document that is no longer on screen.

import type { EditorState } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { currentAccessToken } from '../auth/api';
import { fullOutline } from '../editor/headings';
import { blockInsertion } from '../editor/viewMath';
import { inlineInsert } from '../ipc/api';
import { errorText } from '../ipc/answer';
import { stopWhenUnwanted } from '../ipc/stopWhenUnwanted';
import { markCompletedIfBackground } from '../documents/api';
import { openPopups } from '../popups/popupField';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { shownEditorFor, stagedEditsStore } from '../stagedEdits/api';
import { useInlineInsertStore, type InlineInsertRequest } from './inlineInsertStore';

export const CONTEXT_CHARS = 4000;
export const EMPTY_ANSWER_TEXT = 'The model returned nothing to insert.';
export const WRITE_FAILED_TEXT = 'Could not write that.';
export const INSERT_MENU_POPUP_ID = 'insert-menu';

type Store = typeof useInlineInsertStore;

/** The text of the section around `pos` before and after it, each cut to 4000 characters next to the position. */
export function sectionContext(state: EditorState, pos: number): { contextBefore: string; contextAfter: string } {
  // The whole outline when the parse gets there quickly, else the headings field as it stands.
  const headings = fullOutline(state).headings;
  let start = 0;
  let end = state.doc.length;
  for (const heading of headings) {
    if (heading.from <= pos) start = heading.from;
    else {
      end = heading.from;
      break;
    }
  }
  const before = state.sliceDoc(start, pos);
  const after = state.sliceDoc(pos, end);
  return { contextBefore: before.slice(Math.max(0, before.length - CONTEXT_CHARS)), contextAfter: after.slice(0, CONTEXT_CHARS) };
}

async function send(documentId: string, id: string, request: InlineInsertRequest, store: Store): Promise<void> {
  const cloud = useAiSettingsStore.getState().llmMode === 'cloud';
  const token = cloud ? currentAccessToken() : null;
  const input = { instruction: request.instruction, context_before: request.contextBefore, context_after: request.contextAfter };
  let answer: unknown;
  // Cancelled, replaced or closed before the answer: the model stops writing it.
  const unwatch = stopWhenUnwanted(store, (state) => state.get(documentId)?.id === id, id);
  try {
    answer = await inlineInsert.generate(cloud ? 'Cloud' : 'Local', input, token ?? undefined, id);
  } catch (error) {
    unwatch();
    if (store.getState().get(documentId)?.id !== id) return;
    const text = errorText(error);
    store.getState().setError(id, text === '' ? WRITE_FAILED_TEXT : text);
    return;
  }
  unwatch();
  placeAnswer(documentId, id, typeof answer === 'string' ? answer : typeof (answer as { text?: unknown } | null)?.text === 'string' ? (answer as { text: string }).text : '', store);
}

/** Stages an answer where it belongs; answers the staged set id ("" when dropped or nothing was staged). */
export function placeAnswer(documentId: string, id: string, answer: string, store: Store = useInlineInsertStore): string {
  const entry = store.getState().get(documentId);
  if (entry === undefined || entry.id !== id) return '';
  const text = answer.trim();
  if (text === '') {
    store.getState().setError(id, EMPTY_ANSWER_TEXT);
    return '';
  }
  store.getState().clear(documentId);
  const view = shownEditorFor(documentId);
  if (view === null) {
    const setId = stagedEditsStore.getState().stageResolvedEdit(documentId, { from: entry.pos, to: entry.pos, oldText: '', newText: text }, 'ostrel');
    // The document is not on screen: its row tells that a result is waiting in it.
    if (setId !== '') markCompletedIfBackground(documentId, null);
    return setId;
  }
  const length = view.state.doc.length;
  const menu = openPopups(view.state).find((popup) => popup.id === INSERT_MENU_POPUP_ID);
  const pos = Math.max(0, Math.min(menu?.pos ?? entry.pos, length));
  const block = blockInsertion(view.state.doc.toString(), pos, text);
  return stagedEditsStore.getState().stageResolvedEdit(documentId, { from: pos, to: pos, oldText: '', newText: block.insert }, 'ostrel');
}

/**
 * Starts an inline insert at `pos` (after removing the typed "/" trigger when `slashPos` lies before
 * it); nothing happens without a document id or with a blank instruction. Answers the entry id or "".
 */
export function startInlineInsert(view: EditorView, documentId: string | null, instruction: string, pos: number, slashPos: number | null = null, store: Store = useInlineInsertStore): string {
  const trimmed = instruction.trim();
  if (documentId === null || documentId === '' || trimmed === '') return '';
  let at = Math.max(0, Math.min(pos, view.state.doc.length));
  if (slashPos !== null && slashPos >= 0 && slashPos < at) {
    view.dispatch({ changes: { from: slashPos, to: at }, userEvent: 'delete.selection' });
    at = slashPos;
  }
  const request = { pos: at, instruction: trimmed, ...sectionContext(view.state, at) };
  const id = store.getState().start(documentId, request);
  void send(documentId, id, request, store);
  return id;
}

/** Sends the same request again after a failure. */
export function retryInlineInsert(id: string, store: Store = useInlineInsertStore): void {
  const entry = store.getState().restart(id);
  if (entry !== undefined) void send(entry.documentId, entry.id, entry, store);
}

export function cancelInlineInsert(documentId: string, store: Store = useInlineInsertStore): void {
  store.getState().clear(documentId);
}
