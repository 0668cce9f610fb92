// The blocker shown where a guarded AI request came from: its title, description and one button per
// action. It closes by itself once the mode is ready.

import { useEffect } from 'react';
import { FloatingSurface } from '../components/FloatingSurface';
import { Icon } from '../components/Icon';
import { ACTION_ICONS } from './availability';
import { closeBlockerPopover, useBlockerPopover } from './availabilityGuard';
import { runBlockerAction, useAvailability } from './useAvailability';
import styles from './StatusBar.module.css';

export function BlockerPopover() {
  const origin = useBlockerPopover((state) => state.origin);
  const { status, blocker } = useAvailability();
  useEffect(() => {
    if (origin !== null && status === 'ready') closeBlockerPopover();
  }, [origin, status]);
  if (origin === null || blocker === null) return null;
  return (
    <FloatingSurface
      anchor={'element' in origin ? origin.element : null}
      position={'point' in origin ? origin.point : null}
      onClose={closeBlockerPopover}
      role="dialog"
      aria-label={blocker.title}
      portal
      className={styles.popover}
    >
      <div data-testid="blocker-popover" data-reason={blocker.reason}>
        <h3 className={styles.popoverTitle}>{blocker.title}</h3>
        <p className={styles.popoverText}>{blocker.description}</p>
        <div className={styles.popoverActions}>
          {blocker.actions.map((action) => (
            <button
              key={action.id}
              type="button"
              className={action.primary ? styles.primaryButton : styles.secondaryButton}
              onClick={() => {
                closeBlockerPopover();
                runBlockerAction(action);
              }}
            >
              <Icon name={ACTION_ICONS[action.type]} size={14} tint />
              {action.label}
            </button>
          ))}
        </div>
      </div>
    </FloatingSurface>
  );
}
