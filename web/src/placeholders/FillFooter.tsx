// The fill dialog's buttons: while a series of exports is written, its progress and Stop; once a
// series is done, the folder's reveal and Done; otherwise Cancel and the generate button.

import dialogStyles from '../dialogs/Dialog.module.css';
import { revealInFinder } from '../ipc/files';
import { REVEAL_ACTION_LABEL } from '../files/platform';
import type { SeriesResult } from './useGeneration';
import styles from './Placeholders.module.css';

export interface FillFooterProps {
  /** The progress of a series being written, shown for the formats that are exported. */
  readonly progress: { readonly done: number; readonly total: number } | null;
  readonly onStop: () => void;
  readonly result: SeriesResult | null;
  /** Revealed when the series made no file. */
  readonly folder: string;
  readonly writing: boolean;
  readonly onClose: () => void;
  /** The generate button's label; none when there is nothing to generate. */
  readonly generateLabel: string | null;
  readonly canGenerate: boolean;
  readonly onGenerate: () => void;
}

export function FillFooter({ progress, onStop, result, folder, writing, onClose, generateLabel, canGenerate, onGenerate }: FillFooterProps) {
  if (progress !== null) {
    return (
      <div className={styles.footer}>
        <span className={styles.progress} data-testid="series-progress">
          {progress.done} of {progress.total}
        </span>
        <button type="button" className={dialogStyles.secondary} onClick={onStop}>
          Stop
        </button>
      </div>
    );
  }
  if (result !== null) {
    return (
      <div className={styles.footer}>
        <button
          type="button"
          className={dialogStyles.secondary}
          onClick={() => void revealInFinder(result.firstPath ?? folder.trim()).catch((error: unknown) => console.warn('[placeholders] reveal failed', error))}
        >
          {REVEAL_ACTION_LABEL}
        </button>
        <button type="button" className={dialogStyles.primary} autoFocus onClick={onClose}>
          Done
        </button>
      </div>
    );
  }
  return (
    <div className={styles.footer}>
      <button type="button" className={dialogStyles.secondary} disabled={writing} onClick={onClose}>
        Cancel
      </button>
      {generateLabel !== null && (
        <button type="button" className={dialogStyles.primary} disabled={!canGenerate} onClick={onGenerate}>
          {generateLabel}
        </button>
      )}
    </div>
  );
}
