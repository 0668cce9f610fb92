import { useEffect, useId, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import type { PromptOptions } from '../stores/dialogStore';
import { trapTab } from '../components/focusTrap';
import styles from './Dialog.module.css';

export interface PromptDialogProps {
  readonly options: PromptOptions;
  readonly onConfirm: (value: string) => void;
  readonly onCancel: () => void;
}

export function PromptDialog({ options, onConfirm, onCancel }: PromptDialogProps) {
  const { title, placeholder, defaultValue = '', confirmLabel = 'Create', validate } = options;
  const titleId = useId();
  const errorId = useId();
  const boxRef = useRef<HTMLDivElement | null>(null);
  const inputRef = useRef<HTMLInputElement | null>(null);
  const [value, setValue] = useState(defaultValue);
  const [error, setError] = useState<string | null>(null);
  const trimmed = value.trim();

  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    inputRef.current?.focus();
    inputRef.current?.select();
    return () => {
      if (previous !== null && previous.isConnected) previous.focus();
    };
  }, []);

  const submit = () => {
    if (trimmed === '') return;
    const problem = validate?.(trimmed);
    if (problem !== null && problem !== undefined && problem !== '') {
      setError(problem);
      return;
    }
    onConfirm(trimmed);
  };

  return createPortal(
    <div
      className={styles.backdrop}
      data-testid="dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onCancel();
      }}
    >
      <div
        ref={boxRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={styles.box}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            onCancel();
            return;
          }
          trapTab(event, boxRef.current);
        }}
      >
        <h2 id={titleId} className={styles.title}>
          {title}
        </h2>
        <input
          ref={inputRef}
          className={styles.input}
          value={value}
          placeholder={placeholder}
          aria-invalid={error !== null}
          aria-describedby={error !== null ? errorId : undefined}
          onChange={(event) => {
            setValue(event.target.value);
            setError(null);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
              event.preventDefault();
              submit();
            }
          }}
        />
        {error !== null && (
          <div id={errorId} role="alert" className={styles.error}>
            {error}
          </div>
        )}
        <div className={styles.actions}>
          <button type="button" className={styles.secondary} onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className={styles.primary} disabled={trimmed === ''} onClick={submit}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
