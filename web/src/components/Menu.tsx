// A menu on a floating surface: items (plain, checked, dangerous, busy), separators and submenus.

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MouseEventHandler, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { FloatingSurface, type FloatingSurfaceProps } from './FloatingSurface';
import { Icon } from './Icon';
import { placeSubmenu, type Placement } from './placement';
import styles from './Menu.module.css';

export function Menu(props: Omit<FloatingSurfaceProps, 'role'>) {
  return <FloatingSurface {...props} role="menu" className={[styles.menu, props.className].filter(Boolean).join(' ')} />;
}

export interface MenuItemProps {
  readonly onClick?: MouseEventHandler<HTMLButtonElement>;
  readonly danger?: boolean;
  readonly disabled?: boolean;
  readonly icon?: string;
  readonly loading?: boolean;
  readonly title?: string;
  readonly focused?: boolean;
  /** Given: the item is a radio item with this state. */
  readonly checked?: boolean;
  readonly shortcut?: string;
  readonly onPointerEnter?: React.PointerEventHandler<HTMLButtonElement>;
  readonly onPointerLeave?: React.PointerEventHandler<HTMLButtonElement>;
  readonly children?: ReactNode;
}

function Item({ onClick, danger, disabled, icon, loading, title, focused, checked, shortcut, onPointerEnter, onPointerLeave, children }: MenuItemProps) {
  const radio = checked !== undefined;
  return (
    <button
      type="button"
      role={radio ? 'menuitemradio' : 'menuitem'}
      aria-checked={radio ? checked : undefined}
      aria-busy={loading || undefined}
      disabled={disabled}
      title={title}
      data-focused={focused || undefined}
      className={[styles.item, danger ? styles.danger : ''].join(' ')}
      onClick={onClick}
      onPointerEnter={onPointerEnter}
      onPointerLeave={onPointerLeave}
    >
      <span className={styles.leading}>
        {loading ? <span className={styles.spinner} /> : radio ? checked && <Icon name="check" size={14} tint /> : icon && <Icon name={icon} size={16} tint />}
      </span>
      <span className={styles.label}>{children}</span>
      {shortcut !== undefined && (
        <span className={styles.shortcut} aria-hidden="true">
          {shortcut}
        </span>
      )}
    </button>
  );
}

function Separator() {
  return <div role="separator" className={styles.separator} />;
}

export interface SubMenuProps {
  readonly label: ReactNode;
  readonly icon?: string;
  readonly disabled?: boolean;
  readonly checked?: boolean;
  readonly onClick?: () => void;
  readonly hoverOpenDelay?: number;
  readonly children?: ReactNode;
}

const SUBMENU_CLOSE_DELAY_MS = 150;

function Sub({ label, icon, disabled, checked, onClick, hoverOpenDelay = 0, children }: SubMenuProps) {
  const itemRef = useRef<HTMLButtonElement | null>(null);
  const flyoutRef = useRef<HTMLDivElement | null>(null);
  const [open, setOpen] = useState(false);
  const [placement, setPlacement] = useState<Placement | null>(null);
  const openTimer = useRef<number | undefined>(undefined);
  const closeTimer = useRef<number | undefined>(undefined);

  const clearTimers = () => {
    window.clearTimeout(openTimer.current);
    window.clearTimeout(closeTimer.current);
  };
  useEffect(() => clearTimers, []);

  const openNow = useCallback(() => {
    clearTimers();
    setOpen(true);
  }, []);
  const scheduleClose = () => {
    window.clearTimeout(openTimer.current);
    closeTimer.current = window.setTimeout(() => setOpen(false), SUBMENU_CLOSE_DELAY_MS);
  };

  useLayoutEffect(() => {
    if (!open || itemRef.current === null || flyoutRef.current === null) {
      setPlacement(null);
      return;
    }
    const flyout = flyoutRef.current;
    setPlacement(placeSubmenu(itemRef.current.getBoundingClientRect(), { width: flyout.offsetWidth, height: flyout.offsetHeight }, { width: window.innerWidth, height: window.innerHeight }));
  }, [open]);

  return (
    <>
      <button
        ref={itemRef}
        type="button"
        role={checked !== undefined ? 'menuitemradio' : 'menuitem'}
        aria-checked={checked}
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={disabled}
        className={styles.item}
        onPointerEnter={() => {
          window.clearTimeout(closeTimer.current);
          if (hoverOpenDelay === 0 || open) openNow();
          else openTimer.current = window.setTimeout(() => setOpen(true), hoverOpenDelay);
        }}
        onPointerLeave={scheduleClose}
        onClick={() => {
          openNow();
          onClick?.();
        }}
        onKeyDown={(event) => {
          if (event.key === 'ArrowRight') {
            event.preventDefault();
            openNow();
          }
        }}
      >
        <span className={styles.leading}>{icon && <Icon name={icon} size={16} tint />}</span>
        <span className={styles.label}>{label}</span>
        <span className={styles.chevron} aria-hidden="true">
          ›
        </span>
      </button>
      {open &&
        createPortal(
          <div
            ref={flyoutRef}
            role="menu"
            data-menu-flyout=""
            className={`${styles.menu} ${styles.flyout}`}
            style={{ top: placement?.top ?? 0, left: placement?.left ?? 0, visibility: placement === null ? 'hidden' : 'visible' }}
            onPointerEnter={() => window.clearTimeout(closeTimer.current)}
            onPointerLeave={scheduleClose}
            onMouseDown={(event) => event.stopPropagation()}
          >
            {children}
          </div>,
          document.body,
        )}
    </>
  );
}

Menu.Item = Item;
Menu.Separator = Separator;
Menu.Sub = Sub;
