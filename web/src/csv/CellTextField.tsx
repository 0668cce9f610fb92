// The field a cell or a header is edited in. A cell may hold line breaks (addresses and notes, as
// spreadsheets export them): the field is a text area that keeps them, Shift+Enter or Alt+Enter
// begins a new line, and Enter is left to the grid, which ends editing. The field grows with its
// lines, over the rows below, up to a few lines; its height is set only when the number of lines
// changes, so a keystroke lays out the field alone.

import { useLayoutEffect, useRef, type FocusEvent, type KeyboardEvent } from 'react';
import styles from './CsvView.module.css';

const LINE_HEIGHT = 18;
const MOST_LINES_SHOWN = 8;

/** Whether `event` asks for a new line in the field rather than the end of editing. */
export const isNewLineKey = (event: KeyboardEvent): boolean => event.key === 'Enter' && (event.shiftKey || event.altKey) && !event.ctrlKey && !event.metaKey;

const lineCount = (text: string) => text.split('\n').length;

export interface CellTextFieldProps {
  readonly text: string;
  /** Whether the whole text is selected at first (else the caret is at its end). */
  readonly selectAll: boolean;
  readonly label?: string;
  /** Each change of the text, as it is typed. */
  readonly onType?: (text: string) => void;
  /** Every key but the new-line keys, which the field handles itself. */
  readonly onKeyDown: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
  readonly onBlur: (event: FocusEvent<HTMLTextAreaElement>) => void;
}

/**
 * The field keeps the text typed into it itself, for the grid draws the keystrokes only once the
 * typing pauses; a text the cell got otherwise (the file changed on disk) is put into it.
 */
export function CellTextField({ text, selectAll, label, onType, onKeyDown, onBlur }: CellTextFieldProps) {
  const field = useRef<HTMLTextAreaElement | null>(null);
  const shownLines = useRef(0);
  const fitLines = (value: string) => {
    const lines = Math.min(MOST_LINES_SHOWN, lineCount(value));
    if (field.current === null || lines === shownLines.current) return;
    shownLines.current = lines;
    field.current.classList.toggle(styles.tallInput!, lines > 1);
    field.current.style.height = lines > 1 ? `${lines * LINE_HEIGHT + 8}px` : '';
  };
  useLayoutEffect(() => {
    if (field.current === null) return;
    if (field.current.value !== text) field.current.value = text;
    fitLines(field.current.value);
  }, [text]);
  const changed = (value: string) => {
    fitLines(value);
    onType?.(value);
  };
  return (
    <textarea
      ref={field}
      className={styles.input}
      autoFocus
      rows={1}
      spellCheck={false}
      aria-label={label}
      aria-multiline="true"
      defaultValue={text}
      onFocus={(event) => {
        const input = event.currentTarget;
        if (selectAll) input.select();
        else input.setSelectionRange(input.value.length, input.value.length);
      }}
      onChange={(event) => changed(event.target.value)}
      onKeyDown={(event) => {
        if (!isNewLineKey(event)) {
          onKeyDown(event);
          return;
        }
        event.preventDefault();
        event.stopPropagation();
        const input = event.currentTarget;
        input.setRangeText('\n', input.selectionStart, input.selectionEnd, 'end');
        changed(input.value);
      }}
      onBlur={onBlur}
    />
  );
}
