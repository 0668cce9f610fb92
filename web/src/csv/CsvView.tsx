// The spreadsheet-like grid of a CSV file. Every change is written back into the hosting editor's
// document (in the file's own delimiter and line ends), which saves it like any document: a change of
// cells as the lines of its rows, anything else as the whole text. So that a keystroke's frame waits
// for nothing the user does not see, a keystroke in a cell reaches the document after that frame, and
// the keystrokes that closely follow it together once the typing pauses; the host calls `flush` before
// it reads the document. A keystroke is drawn by the cell's field alone, and the rest of the grid,
// the columns' widths too, once the typing pauses: widening a column at once draws every row in view
// again, which made keystrokes miss their frame. Only the visible rows and ten on each side are in
// the page.

import { useEffect, useImperativeHandle, useRef, useState, type KeyboardEvent, type Ref } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { Menu } from '../components/Menu';
import { columnLetter } from './csvText';
import type { CsvDocument } from './csvEdits';
import { deleteColumn, deleteRow, insertColumn, insertRow, moveColumn, moveRow, renameHeader, setCell, withHeaderRow, type Grid } from './csvGrid';
import { useCsvViewStore } from './csvViewStore';
import { useCsvStatsStore } from './csvStatsStore';
import { columnWidths } from './columnWidths';
import { useColumnRule } from './columnRule';
import { dropLineTop, nextHeaderToRename, ROW_HEIGHT, selectionAfterColumnDelete, selectionAfterColumnMove, selectionAfterRowDelete, selectionAfterRowMove, tabTarget, type CellPosition } from './gridMoves';
import { CellMenuItems, ColumnMenuItems, RowMenuItems } from './GridMenus';
import { GridRow, useRowActions } from './GridRow';
import { HeaderCell } from './HeaderCell';
import { useRowDrag } from './useRowDrag';
import { useSheet } from './useSheet';
import styles from './CsvView.module.css';

export interface CsvViewHandle {
  undo(): boolean;
  redo(): boolean;
  /** Writes into the document the keystrokes that have not reached it yet. */
  flush(): void;
}

export interface CsvViewProps {
  readonly filePath: string;
  /** The text the grid is read from; a new one (the text changed outside the grid) rebuilds it. */
  readonly content: string;
  /** The document the grid's changes are written into. */
  readonly document: CsvDocument;
  readonly onHistoryChange?: (canUndo: boolean, canRedo: boolean) => void;
  /** The view's own undo and redo, for the host's buttons. */
  readonly ref?: Ref<CsvViewHandle>;
}

interface Editing extends CellPosition {
  /** Started by a double-click, Enter or F2 (the whole text selected) rather than by a typed character. */
  readonly selectAll: boolean;
}

const SIDE_WIDTH = 64;
const NO_CELLS: readonly string[] = [];

const clampSelection = (selected: CellPosition | null, grid: Grid): CellPosition | null =>
  selected === null || selected.row >= grid.rows.length || selected.column >= grid.headers.length ? null : selected;

export function CsvView({ filePath, content, document, onHistoryChange, ref }: CsvViewProps) {
  const [selected, setSelected] = useState<CellPosition | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [renaming, setRenaming] = useState<number | null>(null);
  const [columnMenu, setColumnMenu] = useState<{ column: number; anchor: HTMLElement } | null>(null);
  const [rowMenu, setRowMenu] = useState<{ row: number; x: number; y: number } | null>(null);
  const [cellMenu, setCellMenu] = useState<{ row: number; x: number; y: number } | null>(null);
  const scroller = useRef<HTMLDivElement | null>(null);
  const { sheet, heldSheet, change, typeInCell, undo, redo, flush } = useSheet({
    filePath,
    content,
    document,
    onHistoryChange,
    onRestored: (restored) => {
      setEditing(null);
      setRenaming(null);
      setSelected((current) => clampSelection(current, restored));
    },
  });
  const { grid, hasHeaderRow } = sheet;
  useImperativeHandle(ref, () => ({ undo, redo, flush }));

  const columns = grid.headers.length;
  const rows = grid.rows.length;
  const widths = columnWidths(grid);
  const virtualizer = useVirtualizer({ count: rows, getScrollElement: () => scroller.current, estimateSize: () => ROW_HEIGHT, overscan: 10 });

  useEffect(() => {
    useCsvStatsStore.getState().set({ path: filePath, rows, columns, selectedCell: selected === null ? null : `${columnLetter(selected.column)}${selected.row + 1}` });
  }, [filePath, rows, columns, selected]);
  useEffect(() => () => useCsvStatsStore.getState().set(null), []);

  // A dragged row released on another row moves there.
  const { drag, startDrag } = useRowDrag(
    () => heldSheet().grid.rows.length,
    (ended) => {
      if (ended.target === ended.from) return;
      setSelected((current) => selectionAfterRowMove(current, ended.from, ended.target));
      change(moveRow(heldSheet().grid, ended.from, ended.target));
    },
  );

  const move = (cell: CellPosition) => {
    const next = { row: Math.min(rows - 1, Math.max(0, cell.row)), column: Math.min(columns - 1, Math.max(0, cell.column)) };
    setSelected(next);
    virtualizer.scrollToIndex(next.row);
  };

  const startEditing = (cell: CellPosition, selectAll: boolean) => {
    setSelected(cell);
    setEditing({ ...cell, selectAll });
  };

  const onGridKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const mod = event.ctrlKey || event.metaKey;
    // A shortcut may read or save the document (the page's own shortcuts hear the key after the grid).
    if (mod || event.altKey || event.key.length > 1) flush();
    if (mod && event.key.toLowerCase() === 'z') {
      event.preventDefault();
      if (event.shiftKey) redo();
      else undo();
      return;
    }
    if (mod && event.key.toLowerCase() === 'y') {
      event.preventDefault();
      redo();
      return;
    }
    if (editing !== null || renaming !== null || selected === null) return;
    const { row, column } = selected;
    const keys: Record<string, () => void> = {
      ArrowUp: () => move({ row: row - 1, column }),
      ArrowDown: () => move({ row: row + 1, column }),
      ArrowLeft: () => move({ row, column: column - 1 }),
      ArrowRight: () => move({ row, column: column + 1 }),
      Tab: () => move(tabTarget(selected, event.shiftKey, rows, columns)),
      Enter: () => startEditing(selected, true),
      F2: () => startEditing(selected, true),
      Delete: () => change(setCell(grid, row, column, '')),
      Backspace: () => change(setCell(grid, row, column, '')),
    };
    const action = keys[event.key];
    if (action !== undefined) {
      event.preventDefault();
      action();
    } else if (event.key.length === 1 && !mod && !event.altKey) {
      event.preventDefault();
      typeInCell(selected, event.key);
      startEditing(selected, false);
    }
  };

  const onEditKey = (event: KeyboardEvent<HTMLTextAreaElement>, cell: CellPosition) => {
    if (event.key === 'Enter' || event.key === 'Tab' || event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      setEditing(null);
      if (event.key === 'Enter') move({ row: cell.row + 1, column: cell.column });
      else if (event.key === 'Tab') move(tabTarget(cell, event.shiftKey, rows, columns));
      scroller.current?.focus();
    }
  };

  const finishRename = (column: number, name: string | null, tab: 'next' | 'previous' | null) => {
    if (name !== null && name !== grid.headers[column]) change(renameHeader(grid, column, name));
    setRenaming(tab === null ? null : nextHeaderToRename(column, tab === 'previous', columns));
    if (tab === null) scroller.current?.focus();
  };

  const deleteRowAt = (row: number) => {
    setSelected((current) => selectionAfterRowDelete(current, row));
    change(deleteRow(grid, row));
  };
  const moveRowTo = (from: number, to: number) => {
    setSelected((current) => selectionAfterRowMove(current, from, to));
    change(moveRow(grid, from, to));
  };

  const rowActions = useRowActions({
    select: (cell) => setSelected(cell),
    edit: startEditing,
    cellMenu: (cell, x, y) => {
      setSelected(cell);
      setCellMenu({ row: cell.row, x, y });
    },
    rowMenu: (row, x, y) => setRowMenu({ row, x, y }),
    startDrag,
    type: typeInCell,
    editKey: onEditKey,
    stopEditing: () => setEditing(null),
  });

  const width = widths.reduce((sum, value) => sum + value, 0) + SIDE_WIDTH;
  const columnRule = useColumnRule(styles.row, `36px ${widths.map((value) => `${value}px`).join(' ')} 28px`);

  return (
    <div
      ref={scroller}
      className={styles.scroller}
      tabIndex={0}
      role="grid"
      aria-rowcount={rows + 1}
      aria-colcount={columns + 1}
      data-testid="csv-view"
      onKeyDown={onGridKey}
      onClick={(event) => event.target === event.currentTarget && setSelected(null)}
    >
      <style ref={columnRule.styleRef}>{columnRule.columnRule}</style>
      <div className={styles.sheet} data-csv-grid={columnRule.gridId} style={{ width, minWidth: '100%' }}>
        <div className={`${styles.row} ${styles.headerRow}`} role="row">
          <div className={styles.rowNumber} role="columnheader">#</div>
          {grid.headers.map((header, column) => (
            <HeaderCell
              key={column}
              text={header}
              renamable={hasHeaderRow}
              renaming={renaming === column}
              menuOpen={columnMenu?.column === column}
              onStartRename={() => setRenaming(column)}
              onRenameDone={(name, tab) => finishRename(column, name, tab)}
              onMenu={(anchor) => setColumnMenu((current) => (current?.column === column ? null : { column, anchor }))}
            />
          ))}
          <div />
        </div>
        <div className={styles.rows} style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => (
            <GridRow
              key={item.key}
              index={item.index}
              cells={grid.rows[item.index] ?? NO_CELLS}
              top={item.start}
              dragged={drag?.from === item.index}
              selectedColumn={selected?.row === item.index ? selected.column : null}
              editingColumn={editing?.row === item.index ? editing.column : null}
              editSelectAll={editing?.row === item.index && editing.selectAll}
              actions={rowActions}
            />
          ))}
          {drag !== null && drag.target !== drag.from && <div className={styles.dropLine} style={{ top: dropLineTop(drag.from, drag.target) - 1 }} data-testid="csv-drop-line" />}
        </div>
        <button type="button" className={styles.addRow} title="Add row" onClick={() => change(insertRow(grid, rows))}>
          + Add Row
        </button>
      </div>
      <Menu anchor={columnMenu?.anchor ?? null} onClose={() => setColumnMenu(null)} portal aria-label="Column">
        {columnMenu !== null && (
          <ColumnMenuItems
            column={columnMenu.column}
            columns={columns}
            hasHeaderRow={hasHeaderRow}
            close={() => setColumnMenu(null)}
            onRename={() => setRenaming(columnMenu.column)}
            onToggleHeader={() => {
              const next = !hasHeaderRow;
              useCsvViewStore.getState().setHeaderRow(filePath, next);
              setSelected(null);
              change(withHeaderRow(grid, next), next);
            }}
            onInsert={(at) => change(insertColumn(grid, at))}
            onMove={(to) => {
              setSelected((current) => selectionAfterColumnMove(current, columnMenu.column, to));
              change(moveColumn(grid, columnMenu.column, to));
            }}
            onDelete={() => {
              setSelected((current) => selectionAfterColumnDelete(current, columnMenu.column));
              change(deleteColumn(grid, columnMenu.column));
            }}
          />
        )}
      </Menu>
      <Menu position={rowMenu === null ? null : { x: rowMenu.x, y: rowMenu.y }} onClose={() => setRowMenu(null)} portal aria-label="Row">
        {rowMenu !== null && (
          <RowMenuItems row={rowMenu.row} rows={rows} close={() => setRowMenu(null)} onInsert={(at) => change(insertRow(grid, at))} onMove={(to) => moveRowTo(rowMenu.row, to)} onDelete={() => deleteRowAt(rowMenu.row)} />
        )}
      </Menu>
      <Menu position={cellMenu === null ? null : { x: cellMenu.x, y: cellMenu.y }} onClose={() => setCellMenu(null)} portal aria-label="Cell">
        {cellMenu !== null && <CellMenuItems row={cellMenu.row} rows={rows} close={() => setCellMenu(null)} onInsert={(at) => change(insertRow(grid, at))} onDelete={() => deleteRowAt(cellMenu.row)} />}
      </Menu>
    </div>
  );
}
