// The capture box of a Keyboard row: it takes one key press as a shortcut, Escape or leaving it
// cancels, Backspace, Delete or its "Clear" link clears the binding.

import { captureKey } from './shortcutCapture';
import styles from '../Settings.module.css';

export interface CaptureBoxProps {
  readonly onShortcut: (text: string) => void;
  readonly onClear: () => void;
  readonly onCancel: () => void;
}

export function CaptureBox({ onShortcut, onClear, onCancel }: CaptureBoxProps) {
  return (
    <>
      <input
        className={styles.capture}
        aria-label="Press a shortcut"
        placeholder="Press keys…"
        autoFocus
        readOnly
        onBlur={onCancel}
        onKeyDown={(event) => {
          event.preventDefault();
          event.stopPropagation();
          const outcome = captureKey(event);
          if (outcome.kind === 'cancel') onCancel();
          else if (outcome.kind === 'clear') onClear();
          else if (outcome.kind === 'shortcut') onShortcut(outcome.text);
        }}
      />
      <button type="button" className={styles.link} onMouseDown={(event) => event.preventDefault()} onClick={onClear}>
        Clear
      </button>
    </>
  );
}
