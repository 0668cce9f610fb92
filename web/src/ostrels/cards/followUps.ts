// Runs started from a result card: another recipe on the result's text, or the same recipe again on
// the input the result was made from.

import { toast } from 'sonner';
import { chat, type ChatEntry } from '../../chat/api';
import { useCurrentDocumentStore } from '../../stores/currentDocumentStore';
import { useOstrelsUiStore, type OstrelItem } from '../catalogue';
import { buildExecutionContext, startOstrel, type DerivedFrom, type ExecutionContext } from '../run';
import { resultText } from './cardRules';

export const CUT_OFF_FOLLOW_UP = 'This result was cut off, so another Ostrel would only see part of it. Run it on a smaller part of the document first.';
export const NO_CONTENT_FOLLOW_UP = 'This result has no content to run a Ostrel on.';
export const PARENT_GONE = 'The original input is gone — the parent result was removed.';

interface InputContext {
  readonly type?: string;
  readonly selectionText?: string;
}

const target = (documentId: string, selectionText: string | null = null) => ({ documentId, filePath: useCurrentDocumentStore.getState().filePath, selectionText });

/** The open document's context (no selection) with `content` in place of its text. */
function contextWith(documentId: string, content: string): ExecutionContext | null {
  const context = buildExecutionContext({ includeSelection: false, documentId })();
  return context === null ? null : { ...context, content };
}

/** Runs `recipe` on the text of the result `entry`. */
export function runFollowUp(documentId: string, entry: ChatEntry, recipe: OstrelItem): void {
  if (entry.cutOff === true) {
    toast.warning(CUT_OFF_FOLLOW_UP);
    return;
  }
  const text = resultText(entry);
  if (text === null) {
    toast.warning(NO_CONTENT_FOLLOW_UP);
    return;
  }
  if (entry.source.type !== 'ostrel') {
    console.warn('[useFollowUpExecution] not a Ostrel result:', entry.id);
    return;
  }
  const context = contextWith(documentId, text);
  if (context === null) {
    console.warn('[useFollowUpExecution] no execution context available');
    return;
  }
  const derivedFrom: DerivedFrom = { messageId: entry.id, ostrelId: entry.source.ostrelId, ostrelName: entry.source.ostrelName };
  void startOstrel(recipe, context, target(documentId), { derivedFrom });
}

/** Runs the result's recipe again on the input it was made from. */
export function regenerate(documentId: string, entry: ChatEntry): void {
  if (entry.source.type !== 'ostrel') return;
  const recipe = useOstrelsUiStore.getState().getOstrel(entry.source.ostrelId);
  if (recipe === undefined) {
    toast.error(`Ostrel "${entry.source.ostrelName}" no longer exists.`);
    return;
  }
  const derivedFrom = entry.derivedFrom as DerivedFrom | undefined;
  if (derivedFrom !== undefined) {
    const parent = chat.getMessage(documentId, derivedFrom.messageId);
    const text = parent === undefined ? null : resultText(parent);
    const context = text === null ? null : contextWith(documentId, text);
    if (context === null) {
      toast.error(PARENT_GONE);
      return;
    }
    void startOstrel(recipe, context, target(documentId), { derivedFrom });
    return;
  }
  const input = entry.inputContext as InputContext | undefined;
  if (input?.type === 'selection' && typeof input.selectionText === 'string') {
    const context = contextWith(documentId, input.selectionText);
    if (context === null) return;
    // A regenerated text result is shown, not staged over the selection again.
    void startOstrel(recipe, context, target(documentId, recipe.output.type === 'text' ? null : input.selectionText));
    return;
  }
  const context = buildExecutionContext({ includeSelection: false, documentId })();
  if (context !== null) void startOstrel(recipe, context, target(documentId));
}
