// A chat turn that failed: what failed, in the user's words, with an alert sign, the text the
// failure came with under a disclosure, and a Retry that asks the same question again.

import { FailureDetail } from '../../components/FailureDetail';
import { Icon } from '../../components/Icon';
import styles from '../Chat.module.css';

export function TurnErrorCard({ message, detail, onRetry }: { readonly message: string; readonly detail?: string | null; readonly onRetry: () => void }) {
  return (
    <div className={`${styles.card} ${styles.errorCard}`} data-testid="turn-error">
      <div className={styles.errorLine} role="alert">
        <Icon name="alert-triangle" size={14} tint />
        <span>{message}</span>
      </div>
      <FailureDetail detail={detail} />
      <div className={styles.cardActions}>
        <button type="button" className={styles.secondaryButton} onClick={onRetry}>
          Retry
        </button>
      </div>
    </div>
  );
}
