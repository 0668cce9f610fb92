// The header line of a chat card: an icon and a title.

import type { ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import styles from '../Chat.module.css';

export function CardHeader({ icon, title, children }: { readonly icon: string; readonly title: string; readonly children?: ReactNode }) {
  return (
    <div className={styles.cardHeader}>
      <Icon name={icon} size={16} tint />
      <span className={styles.cardTitle}>{title}</span>
      {children}
    </div>
  );
}
