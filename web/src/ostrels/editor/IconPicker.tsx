// The icon picker: a trigger showing the recipe's icon, and a panel with a keyword search, "Default"
// (no icon) and the grid of icons. The search field keeps the focus; the arrow keys move the active
// position over "Default" and the grid (nine to a row), Enter chooses it.

import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { FloatingSurface } from '../../components/FloatingSurface';
import { Icon } from '../../components/Icon';
import type { PickerIcon } from '../../icons/iconKeywords';
import { searchIcons } from '../../icons/iconSearch';
import { resolveOstrelIcon } from '../catalogue';
import { pickerIconFor, pickerKey } from './iconPickerModel';
import styles from './RecipeEditor.module.css';

export interface IconPickerProps {
  readonly value: string | null;
  /** For each icon, the names of the other recipes that use it. */
  readonly usedBy: ReadonlyMap<string, readonly string[]>;
  onChange(icon: string | null): void;
}

export function IconPicker({ value, usedBy, onChange }: IconPickerProps) {
  const trigger = useRef<HTMLButtonElement | null>(null);
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const openedByKeyboard = useRef(false);
  const pressedWhileOpen = useRef(false);
  const listId = useId();

  // A press on the trigger while the panel is open closes it (the panel sees a press outside);
  // the click that follows must not open it again. The window hears the press before the panel.
  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      pressedWhileOpen.current = event.target instanceof Node && trigger.current?.contains(event.target) === true;
    };
    window.addEventListener('mousedown', onPress, true);
    return () => window.removeEventListener('mousedown', onPress, true);
  }, [open]);

  const current = pickerIconFor(value);
  const icons = useMemo(() => searchIcons(query), [query]);
  const searching = query.trim() !== '';
  const positionOf = (icon: PickerIcon | null, list: readonly PickerIcon[]) => (icon === null ? 0 : list.indexOf(icon) + 1);

  const show = (byKeyboard: boolean) => {
    openedByKeyboard.current = byKeyboard;
    setQuery('');
    setActive(positionOf(current, searchIcons('')));
    setOpen(true);
  };

  const close = (byKeyboard: boolean) => {
    setOpen(false);
    if (byKeyboard || openedByKeyboard.current) trigger.current?.focus();
  };

  const choose = (icon: PickerIcon | null, byKeyboard: boolean) => {
    if (icon !== (value === null || value.trim() === '' ? null : value)) onChange(icon);
    close(byKeyboard);
  };

  const escape = () => {
    if (query !== '') {
      setQuery('');
      setActive(positionOf(current, searchIcons('')));
    } else close(true);
  };

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === 'Escape') return; // the floating surface reports it through onEscape
    const action = pickerKey(event.key, active, icons.length);
    if (action === null) return;
    event.preventDefault();
    if (action.kind === 'move') setActive(action.position);
    else if (action.kind === 'choose') choose(active === 0 ? null : (icons[active - 1] ?? null), true);
    else if (action.kind === 'close') close(true);
  };

  const optionId = (position: number) => `${listId}-${position}`;
  const status = icons.length === 0 ? `No icons match "${query.trim()}"` : `${icons.length} ${icons.length === 1 ? 'icon' : 'icons'}`;
  const label = `Icon: ${value === null || value.trim() === '' ? 'Default' : value}`;

  return (
    <>
      <button
        ref={trigger}
        type="button"
        className={styles.iconTrigger}
        aria-label={label}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={(event) => {
          if (pressedWhileOpen.current) {
            // The press already closed the panel as a press outside it.
            pressedWhileOpen.current = false;
            return;
          }
          if (open) close(event.detail === 0);
          else show(event.detail === 0);
        }}
      >
        <Icon name={resolveOstrelIcon(value)} size={16} tint />
        <span>{current ?? (value === null || value.trim() === '' ? 'Default' : value)}</span>
      </button>
      {open && (
        <FloatingSurface anchor={trigger.current} onClose={() => close(false)} onEscape={escape} role="dialog" aria-label="Choose an icon" className={styles.iconPanel}>
          <div onKeyDown={onKeyDown}>
            <input
              className={styles.input}
              placeholder="Search: contract, deadline, risk"
              aria-label="Search icons"
              aria-controls={listId}
              aria-activedescendant={optionId(active)}
              autoFocus
              value={query}
              onChange={(event) => {
                setQuery(event.target.value);
                if (event.target.value.trim() !== '') setActive(1);
                else setActive(positionOf(current, searchIcons('')));
              }}
            />
            {searching && (
              <p className={styles.hint} role="status">
                {status}
              </p>
            )}
            <div id={listId} role="listbox" aria-label="Icons" className={styles.iconList}>
              <div
                id={optionId(0)}
                role="option"
                aria-selected={current === null}
                data-active={active === 0}
                className={styles.iconDefault}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => choose(null, false)}
              >
                <Icon name="sparkles" size={16} tint /> Default
              </div>
              <div className={styles.iconGrid}>
                {icons.map((icon, index) => {
                  const users = usedBy.get(icon) ?? [];
                  return (
                    <div
                      key={icon}
                      id={optionId(index + 1)}
                      role="option"
                      aria-label={icon}
                      aria-selected={current === icon}
                      data-active={active === index + 1}
                      title={users.length > 0 ? `${icon}. Used by ${users.join(', ')}` : icon}
                      className={styles.iconCell}
                      onMouseDown={(event) => event.preventDefault()}
                      onClick={() => choose(icon, false)}
                    >
                      <Icon name={icon} size={18} tint />
                      {users.length > 0 && <span className={styles.usedDot} aria-hidden="true" />}
                    </div>
                  );
                })}
              </div>
            </div>
          </div>
        </FloatingSurface>
      )}
    </>
  );
}
