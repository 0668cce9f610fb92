// The go-to-line dialog: one number field holding the caret's line. Enter puts the caret at the start
// of the line (clamped to the text's lines) in the middle of the view; Escape or a press beside the
// dialog leaves everything as it was. Either way the keyboard goes back to the text.

import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import dialogStyles from '../dialogs/Dialog.module.css';
import type { GoToLineRequest } from './toolbarStore';

/** The line a typed number goes to, clamped to 1..lineCount; null for a field that holds no number. */
export function targetLine(value: string, lineCount: number): number | null {
  if (value.trim() === '') return null;
  const number = Math.trunc(Number(value));
  if (!Number.isFinite(number)) return null;
  return Math.max(1, Math.min(number, lineCount));
}

export function GoToLineDialog({ request, onClose }: { readonly request: GoToLineRequest; readonly onClose: () => void }) {
  const { view, lineCount } = request;
  const field = useRef<HTMLInputElement | null>(null);
  const [value, setValue] = useState(String(request.currentLine));

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const cancel = () => {
    onClose();
    view.focus();
  };
  const go = () => {
    const line = targetLine(value, view.state.doc.lines);
    if (line === null) return;
    const start = view.state.doc.line(line).from;
    view.dispatch({ selection: EditorSelection.cursor(start), effects: EditorView.scrollIntoView(start, { y: 'center' }) });
    onClose();
    view.focus();
  };

  return createPortal(
    <div className={dialogStyles.backdrop} onMouseDown={(event) => event.target === event.currentTarget && cancel()}>
      <div role="dialog" aria-modal="true" aria-label="Go to Line" className={dialogStyles.box}>
        <input
          ref={field}
          type="number"
          min={1}
          max={lineCount}
          className={dialogStyles.input}
          value={value}
          placeholder={`Go to line (1–${lineCount})`}
          onChange={(event) => setValue(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Escape') {
              event.preventDefault();
              event.stopPropagation();
              cancel();
            } else if (event.key === 'Enter') {
              event.preventDefault();
              go();
            }
          }}
        />
      </div>
    </div>,
    document.body,
  );
}
