// The review bar below the current staged change: a stepper when more than one change waits, and
// Accept, Accept All and Reject. Pressing on it leaves the focus in the editor.

import { isMacPlatform } from '../files/platform';
import { reviewControllerOf, useReviewBar } from './reviewController';
import styles from './StagedEditsBar.module.css';

export function StagedEditsBar() {
  const { view, pending, index } = useReviewBar();
  if (view === null || pending.length === 0) return null;
  const controller = reviewControllerOf(view);
  if (controller === null) return null;
  const many = pending.length > 1;
  const modKey = isMacPlatform() ? '⌘' : 'Ctrl';
  return (
    <div role="toolbar" aria-label="Staged edits review" className={styles.bar} onMouseDown={(event) => event.preventDefault()} data-testid="staged-edits-bar">
      {many && (
        <>
          <button type="button" className={styles.step} aria-label="Previous change" onClick={() => controller.step(-1)}>
            ‹
          </button>
          <span className={styles.position}>
            {index + 1}/{pending.length}
          </span>
          <button type="button" className={styles.step} aria-label="Next change" onClick={() => controller.step(1)}>
            ›
          </button>
          <span className={styles.divider} aria-hidden="true" />
        </>
      )}
      <button type="button" className={`${styles.button} ${styles.accept}`} aria-label="Accept this change" onClick={() => controller.acceptCurrent()}>
        ✓ Accept <kbd className={styles.hint}>{modKey}↵</kbd>
      </button>
      {many && (
        <button type="button" className={`${styles.button} ${styles.accept}`} aria-label="Accept all changes" onClick={() => controller.acceptAll()}>
          ✓✓ Accept All
        </button>
      )}
      <button type="button" className={`${styles.button} ${styles.reject}`} aria-label="Reject this change" onClick={() => controller.rejectCurrent()}>
        ✗ Reject <kbd className={styles.hint}>esc</kbd>
      </button>
    </div>
  );
}
