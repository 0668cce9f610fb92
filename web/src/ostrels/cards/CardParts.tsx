// The parts every result card shares: the header (icon, title, where it came from, its one toggle,
// its time) and the action bar with its drop-down menus.

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Icon } from '../../components/Icon';
import type { ChatEntry } from '../../chat/api';
import type { DropdownItem } from './cardRules';
import styles from './Cards.module.css';

export interface CardAction {
  readonly type: string;
  readonly label: string;
  readonly payload?: string;
  readonly dropdown?: readonly DropdownItem[];
}

const timeOf = (createdAt: string) => {
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
};

function Provenance({ entry }: { readonly entry: ChatEntry }) {
  const from = entry.derivedFrom as { messageId?: string; ostrelName?: string } | undefined;
  if (from?.messageId === undefined) return null;
  const name = from.ostrelName ?? '';
  return (
    <button
      type="button"
      className={styles.provenance}
      title={`Derived from ${name} — click to show the source result`}
      onClick={() => document.querySelector(`[data-message-id="${CSS.escape(from.messageId as string)}"]`)?.scrollIntoView({ behavior: 'smooth', block: 'center' })}
    >
      ← {name}
    </button>
  );
}

export type CardToggle =
  | { readonly kind: 'highlights'; readonly active: boolean; readonly onToggle: () => void }
  | { readonly kind: 'set-aside'; readonly setAside: boolean; readonly onToggle: () => void };

function Toggle({ toggle }: { readonly toggle: CardToggle }) {
  if (toggle.kind === 'highlights') {
    return (
      <button
        type="button"
        className={styles.toggle}
        aria-pressed={toggle.active}
        aria-label="Annotations in document"
        title={toggle.active ? 'Click to hide annotations' : 'Click to show annotations'}
        onClick={toggle.onToggle}
      >
        <Icon name={toggle.active ? 'eye' : 'eye-off'} size={14} tint />
      </button>
    );
  }
  return (
    <button
      type="button"
      className={styles.toggle}
      aria-pressed={toggle.setAside}
      aria-label="Result set aside"
      title={toggle.setAside ? 'Click to bring back' : 'Click to set aside'}
      onClick={toggle.onToggle}
    >
      <Icon name="archive" size={14} tint />
    </button>
  );
}

export function CardHeader({ entry, icon, title, toggle }: { readonly entry: ChatEntry; readonly icon: string; readonly title: string; readonly toggle?: CardToggle }) {
  return (
    <div className={styles.header}>
      <Icon name={icon} size={16} tint />
      <span className={styles.title}>{title}</span>
      <Provenance entry={entry} />
      {toggle !== undefined && <Toggle toggle={toggle} />}
      <span className={styles.time}>{timeOf(entry.createdAt)}</span>
    </div>
  );
}

function DropdownButton({ action, onAction }: { readonly action: CardAction; readonly onAction: (type: string, payload?: string) => void }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return undefined;
    menu.current?.querySelector<HTMLButtonElement>('button')?.focus();
    const onDown = (event: MouseEvent) => {
      if (!menu.current?.contains(event.target as Node) && !button.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  const close = () => {
    setOpen(false);
    // Focus goes back to the button unless it would fall to the page.
    requestAnimationFrame(() => {
      if (document.activeElement === null || document.activeElement === document.body) button.current?.focus();
    });
  };

  return (
    <span className={styles.dropdown}>
      <button ref={button} type="button" className={styles.action} aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        {action.label} ▾
      </button>
      {open && (
        <div
          ref={menu}
          role="menu"
          className={styles.menu}
          onKeyDown={(event) => {
            if (event.key === 'Escape') close();
          }}
        >
          {(action.dropdown ?? []).map((item) => (
            <span key={`${item.type}:${item.payload ?? ''}`} style={{ display: 'contents' }}>
              {item.separatorBefore === true && <span role="separator" className={styles.separator} />}
              <button
                type="button"
                role="menuitem"
                className={styles.menuItem}
                onClick={() => {
                  close();
                  onAction(item.type, item.payload);
                }}
              >
                {item.label}
              </button>
            </span>
          ))}
        </div>
      )}
    </span>
  );
}

export function ActionBar({ actions, scopeLabel, onAction }: { readonly actions: readonly CardAction[]; readonly scopeLabel?: string; readonly onAction: (type: string, payload?: string) => void }) {
  if (actions.length === 0) return null;
  return (
    <div className={styles.actions}>
      {scopeLabel !== undefined && <span className={styles.muted}>{scopeLabel}</span>}
      {actions.map((action) =>
        action.dropdown !== undefined ? (
          <DropdownButton key={action.type + action.label} action={action} onAction={onAction} />
        ) : (
          <button key={action.type + action.label} type="button" className={styles.action} onClick={() => onAction(action.type, action.payload)}>
            {action.label}
          </button>
        ),
      )}
    </div>
  );
}

export function CardFrame({ entry, dimmed, children }: { readonly entry: ChatEntry; readonly dimmed?: boolean; readonly children: ReactNode }) {
  return (
    <div className={[styles.card, dimmed === true ? styles.dimmed : ''].filter(Boolean).join(' ')} data-card={entry.messageType} data-status={entry.status}>
      {children}
    </div>
  );
}

