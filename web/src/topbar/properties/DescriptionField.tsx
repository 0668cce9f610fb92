// The description: written a moment after the last keystroke, and at once when the panel closes
// (through `closing`) or the field goes, so that a description being typed is never dropped.

import { useCallback, useEffect, useRef, type MutableRefObject } from 'react';
import { DESCRIPTION_SAVE_DELAY_MS } from '../propertyRules';
import styles from '../TopBar.module.css';

export interface DescriptionFieldProps {
  readonly value: string;
  readonly onChange: (text: string) => void;
  readonly update: (updates: object) => Promise<void>;
  /** Set to the write of the pending description while the field is shown. */
  readonly closing: MutableRefObject<(() => void) | null>;
}

export function DescriptionField({ value, onChange, update, closing }: DescriptionFieldProps) {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const pending = useRef<string | null>(null);

  const flush = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    const text = pending.current;
    pending.current = null;
    if (text !== null) void update({ summary: text });
  }, [update]);

  useEffect(() => {
    closing.current = flush;
    return () => {
      flush();
      closing.current = null;
    };
  }, [closing, flush]);

  return (
    <div className={styles.panelSection}>
      <textarea
        className={styles.description}
        aria-label="Description"
        placeholder="Add a description..."
        value={value}
        onChange={(event) => {
          onChange(event.target.value);
          event.target.style.height = 'auto';
          event.target.style.height = `${Math.min(96, event.target.scrollHeight)}px`;
          pending.current = event.target.value;
          if (timer.current !== null) clearTimeout(timer.current);
          timer.current = setTimeout(flush, DESCRIPTION_SAVE_DELAY_MS);
        }}
      />
    </div>
  );
}
