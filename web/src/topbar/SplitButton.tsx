// One of the top bar's split buttons: an icon button that does its main action, and beside it a
// chevron that opens a menu of the other ways to do it; a right click on the icon opens the same
// menu. Without a menu there is neither chevron nor right-click menu.

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Icon } from '../components/Icon';
import { Menu } from '../components/Menu';
import styles from './TopBar.module.css';

export interface SplitButtonProps {
  readonly icon: string;
  /** The icon button's accessible name. */
  readonly label: string;
  /** The icon button's tooltip. */
  readonly title: string;
  readonly onClick: () => void;
  readonly disabled?: boolean;
  readonly pressed?: boolean;
  /** The chevron's tooltip and accessible name, and the menu's label. */
  readonly menuLabel: string;
  /** The menu's items, given the function that closes it; none: no chevron and no menu. */
  readonly menu?: ((close: () => void) => ReactNode) | undefined;
  /** A menu opened from the keyboard gives its first item the focus, and the chevron gets it back. */
  readonly keyboardFocus?: boolean;
  /** The menu closes whenever this changes (the document shown). */
  readonly resetKey?: string | null;
}

export function SplitButton({ icon, label, title, onClick, disabled, pressed, menuLabel, menu, keyboardFocus = false, resetKey }: SplitButtonProps) {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const chevron = useRef<HTMLButtonElement | null>(null);
  const byKeyboard = useRef(false);

  useEffect(() => setAnchor(null), [resetKey]);

  useEffect(() => {
    if (anchor === null || !byKeyboard.current) return;
    requestAnimationFrame(() => document.querySelector<HTMLElement>(`[role="menu"][aria-label="${menuLabel}"] [role="menuitem"]:not([disabled])`)?.focus());
  }, [anchor, menuLabel]);

  const close = () => {
    setAnchor(null);
    if (byKeyboard.current) chevron.current?.focus();
    byKeyboard.current = false;
  };

  return (
    <>
      <span className={styles.split}>
        <button
          type="button"
          className={styles.iconButton}
          title={title}
          aria-label={label}
          aria-pressed={pressed}
          disabled={disabled}
          onClick={onClick}
          onContextMenu={(event) => {
            if (menu === undefined) return;
            event.preventDefault();
            byKeyboard.current = false;
            setAnchor(chevron.current);
          }}
        >
          <Icon name={icon} size={18} />
        </button>
        {menu !== undefined && (
          <button
            ref={chevron}
            type="button"
            className={styles.chevron}
            title={menuLabel}
            aria-label={menuLabel}
            aria-haspopup="menu"
            aria-expanded={anchor !== null}
            onClick={(event) => {
              byKeyboard.current = keyboardFocus && event.detail === 0;
              setAnchor(event.currentTarget);
            }}
          >
            <Icon name="chevron-down" size={12} />
          </button>
        )}
      </span>
      {menu !== undefined && (
        <Menu anchor={anchor} onClose={close} portal aria-label={menuLabel}>
          {anchor !== null && menu(close)}
        </Menu>
      )}
    </>
  );
}
