// The AI rewrite instruction for a selected passage: the same small input as a highlight's rewrite,
// below the passage, asking for alternative wordings with the user's instruction. The popup layer
// keeps the passage's range in step with edits; the suggestions are asked for the range as it is then.

import type { EditorView } from '@codemirror/view';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { create } from 'zustand';
import { closeInstructionInput, INSTRUCTION_POPUP_ID, setHighlight } from '../markers/api';
import { hidePopup, openPopups, showPopup } from '../popups/popupField';
import { openCandidatesForSelection } from '../suggestedFixes/api';
import styles from './SelectionToolbar.module.css';

interface RewriteTarget {
  readonly view: EditorView;
  readonly documentId: string;
}

const useSelectionRewrite = create<{ target: RewriteTarget | null }>()(() => ({ target: null }));

export function openSelectionRewrite(view: EditorView, documentId: string, from: number, to: number): void {
  if (from >= to) return;
  closeInstructionInput(view);
  useSelectionRewrite.setState({ target: { view, documentId } });
  showPopup(view, { id: INSTRUCTION_POPUP_ID, kind: INSTRUCTION_POPUP_ID, pos: from, end: to, above: false });
  setHighlight(view, { from, to });
}

function close(view: EditorView): void {
  useSelectionRewrite.setState({ target: null });
  hidePopup(view, INSTRUCTION_POPUP_ID);
  setHighlight(view, null);
}

export function SelectionRewriteInput() {
  const target = useSelectionRewrite((state) => state.target);
  const [text, setText] = useState('');
  const field = useRef<HTMLTextAreaElement | null>(null);
  const shown = useRef<RewriteTarget | null>(null);
  shown.current = target;
  useEffect(() => field.current?.focus(), [target]);
  // The input's popup left the layer (closed, replaced or its passage deleted): its state goes too,
  // unless a newer input has taken its place meanwhile.
  useEffect(
    () => () => {
      if (shown.current !== null && useSelectionRewrite.getState().target === shown.current) useSelectionRewrite.setState({ target: null });
    },
    [],
  );
  if (target === null) return null;
  const { view, documentId } = target;
  const submit = () => {
    if (text.trim() === '') return;
    const spec = openPopups(view.state).find((popup) => popup.id === INSTRUCTION_POPUP_ID);
    close(view);
    if (spec?.end !== undefined) openCandidatesForSelection(view, documentId, spec.pos, spec.end, text);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      submit();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close(view);
    }
  };
  return (
    <div role="dialog" aria-label="AI rewrite instruction" className={styles.instruction}>
      <textarea ref={field} className={styles.instructionField} rows={2} value={text} placeholder="Describe the rewrite you want…" onChange={(event) => setText(event.target.value)} onKeyDown={onKeyDown} />
      <div className={styles.instructionButtons}>
        <button type="button" className={styles.textButton} onClick={() => close(view)}>
          Cancel
        </button>
        <button type="button" className={`${styles.textButton} ${styles.primary}`} disabled={text.trim() === ''} onClick={submit}>
          Suggest
        </button>
      </div>
    </div>
  );
}
