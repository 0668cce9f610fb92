import type { ReactNode } from 'react';
import { Icon } from './Icon';
import styles from './Small.module.css';

export interface NavLayoutProps {
  readonly nav: ReactNode;
  readonly navWidth?: number;
  readonly navAriaLabel?: string;
  readonly sidebar?: ReactNode;
  readonly children?: ReactNode;
}

/** A navigation column, the content and an optional side column. */
export function NavLayout({ nav, navWidth = 260, navAriaLabel, sidebar, children }: NavLayoutProps) {
  return (
    <div className={styles.navLayout}>
      <nav aria-label={navAriaLabel} className={styles.nav} style={{ width: navWidth, minWidth: navWidth }}>
        {nav}
      </nav>
      <div className={styles.navContent}>{children}</div>
      {sidebar !== undefined && <aside className={styles.navSidebar}>{sidebar}</aside>}
    </div>
  );
}

export interface NavItemProps {
  readonly label: string;
  readonly icon?: string;
  readonly selected?: boolean;
  readonly count?: number;
  readonly title?: string;
  readonly onClick?: () => void;
}

export function NavItem({ label, icon, selected = false, count, title, onClick }: NavItemProps) {
  return (
    <button type="button" className={styles.navItem} aria-current={selected ? 'page' : undefined} title={title} onClick={onClick}>
      {icon !== undefined && <Icon name={icon} size={14} tint />}
      <span className={styles.navLabel}>{label}</span>
      {count !== undefined && <span className={styles.navCount}>{count}</span>}
    </button>
  );
}

export function NavGroupHeader({ label }: { readonly label: string }) {
  return <div className={styles.navGroup}>{label}</div>;
}
