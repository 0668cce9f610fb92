import type { ReactNode } from 'react';
import styles from './Small.module.css';

export interface BadgeProps {
  readonly variant?: 'neutral' | 'success' | 'warning' | 'danger';
  readonly title?: string;
  readonly children?: ReactNode;
}

export function Badge({ variant = 'neutral', title, children }: BadgeProps) {
  return (
    <span className={`${styles.badge} ${styles[`badge_${variant}`] ?? ''}`} data-variant={variant} title={title}>
      {children}
    </span>
  );
}
