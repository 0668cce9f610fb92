// Why a turn could not run, with the actions that would let it (sign in, switch mode, get a model).

import { Icon } from '../../components/Icon';
import { ACTION_ICONS, type BlockerAction } from '../../statusBar/api';
import { CardHeader } from './CardHeader';
import type { BlockerResultData } from '../types';
import styles from '../Chat.module.css';

export function BlockerCard({ blocker, onAction }: { readonly blocker: BlockerResultData; readonly onAction: (action: BlockerAction, retryInfo?: unknown) => void }) {
  return (
    <div className={styles.card} data-testid="blocker-card">
      <CardHeader icon="alert-triangle" title={blocker.title} />
      <p className={styles.cardLine}>{blocker.description}</p>
      <div className={styles.cardActions}>
        {blocker.actions.map((action) => (
          <button key={action.id} type="button" className={action.primary ? styles.primaryButton : styles.secondaryButton} onClick={() => onAction(action, blocker.retryInfo)}>
            <Icon name={ACTION_ICONS[action.type]} size={14} tint={!action.primary} />
            {action.label}
          </button>
        ))}
      </div>
    </div>
  );
}
