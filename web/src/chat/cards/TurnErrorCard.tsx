// A chat turn that failed: the error with an alert sign and a Retry that asks the same question again.

import { Icon } from '../../components/Icon';
import styles from '../Chat.module.css';

export function TurnErrorCard({ message, onRetry }: { readonly message: string; readonly onRetry: () => void }) {
  return (
    <div className={`${styles.card} ${styles.errorCard}`} data-testid="turn-error">
      <div className={styles.errorLine} role="alert">
        <Icon name="alert-triangle" size={14} tint />
        <span>{message}</span>
      </div>
      <div className={styles.cardActions}>
        <button type="button" className={styles.secondaryButton} onClick={onRetry}>
          Retry
        </button>
      </div>
    </div>
  );
}
