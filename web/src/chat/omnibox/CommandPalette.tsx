// The palette of the omnibox in command mode: the slash commands and the Ostrels that match what
// was typed, grouped by their category, the highlighted one kept in view.

import { useEffect, useRef } from 'react';
import { Icon } from '../../components/Icon';
import { CATEGORY_TITLES, itemCategory, shownShortcut, type PaletteItem } from './slashCommands';
import styles from '../Chat.module.css';

export interface CommandPaletteProps {
  readonly items: readonly PaletteItem[];
  readonly prefix: string;
  readonly loadingOstrels: boolean;
  readonly highlight: number;
  readonly onHighlight: (index: number) => void;
  readonly onPick: (item: PaletteItem) => void;
}

export function CommandPalette({ items, prefix, loadingOstrels, highlight, onHighlight, onPick }: CommandPaletteProps) {
  const paletteList = useRef<HTMLDivElement>(null);
  useEffect(() => {
    paletteList.current?.querySelector('[data-highlighted="true"]')?.scrollIntoView?.({ block: 'nearest' });
  }, [highlight]);
  return (
    <div className={styles.palette} role="listbox" aria-label="Commands" ref={paletteList}>
      {loadingOstrels && items.length === 0 ? (
        <>
          <div className={styles.paletteHeader}>Commands</div>
          <div className={styles.paletteEmpty}>Loading...</div>
        </>
      ) : items.length === 0 ? (
        <>
          <div className={styles.paletteHeader}>Commands</div>
          <div className={styles.paletteEmpty}>No matches for &quot;{prefix}&quot;</div>
        </>
      ) : (
        <>
          <div className={styles.paletteHeader}>
            Commands &amp; Ostrels <span className={styles.paletteHint}>↑↓ navigate, Enter select</span>
          </div>
          {items.map((item, index) => {
            const category = itemCategory(item);
            const groupStart = index === 0 || itemCategory(items[index - 1]!) !== category;
            return (
              <div key={item.kind === 'ostrel' ? `${item.category}:${item.ostrel.id}` : item.command.name}>
                {groupStart && <div className={styles.paletteGroup}>{CATEGORY_TITLES[category]}</div>}
                <div
                  role="option"
                  aria-selected={index === highlight}
                  data-highlighted={index === highlight ? 'true' : undefined}
                  className={styles.paletteItem}
                  onPointerEnter={() => onHighlight(index)}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => onPick(item)}
                >
                  {item.kind === 'ostrel' ? (
                    <>
                      {item.ostrel.icon !== undefined && <Icon name={item.ostrel.icon} size={14} tint />}
                      <span className={styles.paletteName}>{item.ostrel.name}</span>
                      <span className={styles.paletteDescription}>{item.ostrel.description}</span>
                    </>
                  ) : (
                    <>
                      <span className={styles.paletteName}>
                        /{item.command.name}
                        {item.command.argument !== undefined && (item.command.argument.required ? ` <${item.command.argument.name}>` : ` [${item.command.argument.name}]`)}
                      </span>
                      <span className={styles.paletteDescription}>{item.command.description}</span>
                      {item.command.shortcut !== undefined && <span className={styles.paletteShortcut}>{shownShortcut(item.command.shortcut)}</span>}
                    </>
                  )}
                </div>
              </div>
            );
          })}
        </>
      )}
    </div>
  );
}
