// A column's header: a click opens its menu, a double-click (of a header row) renames it in place,
// Enter keeping the name, Escape dropping it and Tab going on to the next header.

import { useEffect, useLayoutEffect, useRef } from 'react';
import { CellTextField } from './CellTextField';
import styles from './CsvView.module.css';

export interface HeaderCellProps {
  readonly text: string;
  readonly renamable: boolean;
  readonly renaming: boolean;
  readonly menuOpen: boolean;
  readonly onStartRename: () => void;
  /** The new name (null when dropped) and where renaming goes on: the next or previous header, or nowhere. */
  readonly onRenameDone: (name: string | null, tab: 'next' | 'previous' | null) => void;
  readonly onMenu: (anchor: HTMLElement) => void;
}

export function HeaderCell({ text, renamable, renaming, menuOpen, onStartRename, onRenameDone, onMenu }: HeaderCellProps) {
  const clickTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const openAtPress = useRef(false);
  // A key that ended renaming has settled it: the blur that follows as the field goes keeps nothing more.
  const settled = useRef(false);
  useEffect(() => () => void (clickTimer.current !== null && clearTimeout(clickTimer.current)), []);
  useLayoutEffect(() => {
    if (renaming) settled.current = false;
  }, [renaming]);
  if (renaming)
    return (
      <div className={`${styles.header} ${styles.editingCell}`} role="columnheader">
        <CellTextField
          text={text}
          selectAll
          label="Column name"
          onKeyDown={(event) => {
            const end = ({ Enter: 'keep', Escape: 'drop', Tab: 'tab' } as const)[event.key as 'Enter' | 'Escape' | 'Tab'];
            if (end === undefined) return;
            event.preventDefault();
            event.stopPropagation();
            settled.current = true;
            if (end === 'drop') onRenameDone(null, null);
            else onRenameDone(event.currentTarget.value, end === 'tab' ? (event.shiftKey ? 'previous' : 'next') : null);
          }}
          onBlur={(event) => {
            if (!settled.current) onRenameDone(event.currentTarget.value, null);
            settled.current = true;
          }}
        />
      </div>
    );
  return (
    <div
      className={styles.header}
      role="columnheader"
      title={text}
      onPointerDown={() => void (openAtPress.current = menuOpen)}
      onClick={(event) => {
        const anchor = event.currentTarget;
        // The second click of a double-click renames instead of toggling the menu.
        if (clickTimer.current !== null) {
          clearTimeout(clickTimer.current);
          clickTimer.current = null;
          return;
        }
        const wasOpen = openAtPress.current;
        clickTimer.current = setTimeout(() => {
          clickTimer.current = null;
          // The press itself closed an open menu (it fell outside it); the click only closes.
          if (!wasOpen) onMenu(anchor);
        }, 200);
      }}
      onDoubleClick={() => {
        if (clickTimer.current !== null) clearTimeout(clickTimer.current);
        clickTimer.current = null;
        if (renamable) onStartRename();
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        if (!menuOpen) onMenu(event.currentTarget);
      }}
    >
      <span className={styles.headerText}>{text}</span>
      <span className={styles.dots} aria-hidden="true">⋮</span>
    </div>
  );
}
