// A value shown as a button that turns into a field when pressed: Enter or leaving the field
// commits the text, Escape puts the value back.

import { useRef, useState } from 'react';
import styles from '../TopBar.module.css';

export function EditableValue({ value, onCommit, maxLength }: { readonly value: string; readonly onCommit: (text: string) => void; readonly maxLength?: number }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(value);
  const cancelled = useRef(false);
  if (!editing) {
    return (
      <button type="button" className={styles.valueButton} onClick={() => { setText(value); setEditing(true); }}>
        {value === '' ? '(empty)' : value}
      </button>
    );
  }
  return (
    <input
      className={styles.inlineField}
      autoFocus
      value={text}
      maxLength={maxLength}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') event.currentTarget.blur();
        if (event.key === 'Escape') {
          event.stopPropagation();
          cancelled.current = true;
          event.currentTarget.blur();
        }
      }}
      onBlur={() => {
        setEditing(false);
        if (cancelled.current) {
          cancelled.current = false;
          return;
        }
        onCommit(text);
      }}
    />
  );
}
