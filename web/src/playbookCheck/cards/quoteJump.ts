// Jumping from an aligned row to the passage that meets the position: the quote is looked for
// exactly in the text the editor shows now (no approximate match, which could land on a clause
// that only resembles it).

import { toast } from 'sonner';
import { resolveTarget, type TextRange } from '../../markers/api';
import { scrollTarget } from '../../stores/scrollTargets';
import { useDocumentsStore } from '../../stores/documentsStore';
import { getActiveEditor } from '../../stores/activeEditor';
import type { VerdictEvidence } from '../../ostrelResults/api';

export const QUOTE_GONE = 'This quote is no longer in the document.';

/** The quote's range in `docText`, or null when the text no longer holds it. */
export function quoteRange(target: VerdictEvidence['target'], docText: string): TextRange | null {
  if (target.text.trim() === '') return null;
  return resolveTarget({ type: 'pattern', text: target.text, ...(target.occurrence !== undefined ? { occurrence: target.occurrence } : {}) }, docText, { allowFuzzy: false });
}

/** Moves the editor of `path` to the quote; reports a quote that is gone. */
export function jumpToQuote(path: string, target: VerdictEvidence['target']): boolean {
  const editor = getActiveEditor(path);
  const range = editor === null ? null : quoteRange(target, editor.getDocText());
  if (range === null) {
    toast.error(QUOTE_GONE);
    return false;
  }
  useDocumentsStore.getState().selectDocumentAt(path, scrollTarget({ kind: 'pos', pos: range.from, to: range.to }));
  return true;
}
