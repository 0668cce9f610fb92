// The spreadsheet-like grid of a CSV file. Every change turns the grid back into the file's text (in
// its own delimiter and line ends) and hands it to the hosting editor, which saves it like any
// document. Only the visible rows and ten on each side are in the page.

import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { Menu } from '../components/Menu';
import { columnLetter, csvTextFromGrid } from './csvText';
import { deleteColumn, deleteRow, gridOf, insertColumn, insertRow, moveColumn, moveRow, parseCsvContent, renameHeader, setCell, withHeaderRow, type Grid } from './csvGrid';
import { GridHistory } from './gridHistory';
import { useCsvViewStore } from './csvViewStore';
import { useCsvStatsStore } from './csvStatsStore';
import { columnWidths } from './columnWidths';
import styles from './CsvView.module.css';

export interface CsvViewProps {
  readonly filePath: string;
  readonly content: string;
  readonly onContentChange: (text: string) => void;
  readonly onHistoryChange?: (canUndo: boolean, canRedo: boolean) => void;
}

interface Sheet {
  readonly grid: Grid;
  readonly hasHeaderRow: boolean;
  readonly delimiter: string;
}

interface Cell {
  readonly row: number;
  readonly column: number;
}

const ROW_HEIGHT = 32;
const SIDE_WIDTH = 64;

function sheetFrom(content: string, path: string): Sheet {
  const parsed = parseCsvContent(content, useCsvViewStore.getState().getHeaderRow(path));
  return { grid: gridOf(parsed), hasHeaderRow: parsed.hasHeaderRow, delimiter: parsed.delimiter };
}

export function CsvView({ filePath, content, onContentChange, onHistoryChange }: CsvViewProps) {
  const [sheet, setSheet] = useState<Sheet>(() => sheetFrom(content, filePath));
  const [selected, setSelected] = useState<Cell | null>(null);
  const [editing, setEditing] = useState<Cell | null>(null);
  const [columnMenu, setColumnMenu] = useState<{ column: number; anchor: HTMLElement } | null>(null);
  const [rowMenu, setRowMenu] = useState<{ row: number; x: number; y: number } | null>(null);
  const history = useRef(new GridHistory<Grid>());
  const ownOutput = useRef<string>(content);
  const contentRef = useRef(content);
  contentRef.current = content;
  const scroller = useRef<HTMLDivElement | null>(null);
  const { grid, hasHeaderRow, delimiter } = sheet;

  // A text that is not the view's own output (the file changed on disk) rebuilds the grid.
  useEffect(() => {
    if (content === ownOutput.current) return;
    ownOutput.current = content;
    history.current.clear();
    setSheet(sheetFrom(content, filePath));
  }, [content, filePath]);

  const reportHistory = () => onHistoryChange?.(history.current.canUndo, history.current.canRedo);

  const writeBack = (next: Sheet) => {
    const text = csvTextFromGrid(contentRef.current, next.grid.rows, next.grid.headers, next.hasHeaderRow, next.delimiter);
    if (text === null) return;
    ownOutput.current = text;
    const store = useCsvViewStore.getState();
    if (store.getHeaderRow(filePath) === null) store.setHeaderRow(filePath, next.hasHeaderRow);
    onContentChange(text);
  };

  const change = (next: Grid, header: boolean = hasHeaderRow) => {
    history.current.change(grid);
    const updated = { grid: next, hasHeaderRow: header, delimiter };
    setSheet(updated);
    writeBack(updated);
    reportHistory();
  };

  const restore = (target: Grid | null) => {
    if (target === null) return;
    const updated = { ...sheet, grid: target };
    setSheet(updated);
    writeBack(updated);
    reportHistory();
  };

  const columns = grid.headers.length;
  const rows = grid.rows.length;
  const widths = useMemo(() => columnWidths(grid), [grid]);
  const virtualizer = useVirtualizer({ count: rows, getScrollElement: () => scroller.current, estimateSize: () => ROW_HEIGHT, overscan: 10 });

  useEffect(() => {
    useCsvStatsStore.getState().set({ path: filePath, rows, columns, selectedCell: selected === null ? null : `${columnLetter(selected.column)}${selected.row + 1}` });
  }, [filePath, rows, columns, selected]);
  useEffect(() => () => useCsvStatsStore.getState().set(null), []);

  const move = (cell: Cell) => {
    const next = { row: Math.min(rows - 1, Math.max(0, cell.row)), column: Math.min(columns - 1, Math.max(0, cell.column)) };
    setSelected(next);
    virtualizer.scrollToIndex(next.row);
  };

  const tab = (cell: Cell, back: boolean) => {
    if (!back) move(cell.column + 1 < columns ? { row: cell.row, column: cell.column + 1 } : { row: Math.min(rows - 1, cell.row + 1), column: cell.row + 1 < rows ? 0 : cell.column });
    else move(cell.column > 0 ? { row: cell.row, column: cell.column - 1 } : { row: Math.max(0, cell.row - 1), column: cell.row > 0 ? columns - 1 : 0 });
  };

  const onGridKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const mod = event.ctrlKey || event.metaKey;
    if (mod && event.key.toLowerCase() === 'z') {
      event.preventDefault();
      restore(event.shiftKey ? history.current.redo(grid) : history.current.undo(grid));
      return;
    }
    if (editing !== null || selected === null) return;
    const { row, column } = selected;
    const keys: Record<string, () => void> = {
      ArrowUp: () => move({ row: row - 1, column }),
      ArrowDown: () => move({ row: row + 1, column }),
      ArrowLeft: () => move({ row, column: column - 1 }),
      ArrowRight: () => move({ row, column: column + 1 }),
      Tab: () => tab(selected, event.shiftKey),
      Enter: () => setEditing(selected),
      F2: () => setEditing(selected),
      Delete: () => change(setCell(grid, row, column, '')),
      Backspace: () => change(setCell(grid, row, column, '')),
    };
    const action = keys[event.key];
    if (action !== undefined) {
      event.preventDefault();
      action();
    } else if (event.key.length === 1 && !mod) {
      event.preventDefault();
      change(setCell(grid, row, column, event.key));
      setEditing(selected);
    }
  };

  const onEditKey = (event: KeyboardEvent<HTMLInputElement>, cell: Cell) => {
    if (event.key === 'Enter' || event.key === 'Tab' || event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      setEditing(null);
      if (event.key === 'Enter') move({ row: cell.row + 1, column: cell.column });
      else if (event.key === 'Tab') tab(cell, event.shiftKey);
      scroller.current?.focus();
    }
  };

  const width = widths.reduce((sum, value) => sum + value, 0) + SIDE_WIDTH;
  const template = `36px ${widths.map((value) => `${value}px`).join(' ')} 28px`;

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
      <div className={styles.sheet} style={{ width, minWidth: '100%' }}>
        <div className={`${styles.row} ${styles.headerRow}`} style={{ gridTemplateColumns: template }} role="row">
          <div className={styles.rowNumber} role="columnheader">#</div>
          {grid.headers.map((header, column) => (
            <HeaderCell
              key={column}
              text={header}
              renamable={hasHeaderRow}
              onRename={(name) => change(renameHeader(grid, column, name))}
              onMenu={(anchor) => setColumnMenu({ column, anchor })}
            />
          ))}
          <div />
        </div>
        <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
          {virtualizer.getVirtualItems().map((item) => {
            const cells = grid.rows[item.index] ?? [];
            return (
              <div
                key={item.key}
                className={`${styles.row} ${item.index % 2 === 1 ? styles.odd : ''}`}
                style={{ gridTemplateColumns: template, transform: `translateY(${item.start}px)` }}
                role="row"
                data-row={item.index}
              >
                <div className={styles.rowNumber}>{item.index + 1}</div>
                {cells.map((text, column) => {
                  const cell = { row: item.index, column };
                  const isSelected = selected?.row === item.index && selected.column === column;
                  const isEditing = editing?.row === item.index && editing.column === column;
                  return (
                    <div
                      key={column}
                      role="gridcell"
                      className={`${styles.cell} ${isSelected ? styles.selected : ''}`}
                      title={text}
                      aria-selected={isSelected}
                      onClick={() => setSelected(cell)}
                      onDoubleClick={() => {
                        setSelected(cell);
                        setEditing(cell);
                      }}
                    >
                      {isEditing ? (
                        <input
                          className={styles.input}
                          autoFocus
                          value={text}
                          onFocus={(event) => event.currentTarget.select()}
                          onChange={(event) => change(setCell(grid, cell.row, cell.column, event.target.value))}
                          onKeyDown={(event) => onEditKey(event, cell)}
                          onBlur={() => setEditing(null)}
                        />
                      ) : (
                        text
                      )}
                    </div>
                  );
                })}
                <button type="button" className={styles.rowActions} title="Row actions" aria-label={`Actions for row ${item.index + 1}`}
                  onClick={(event) => {
                    const box = event.currentTarget.getBoundingClientRect();
                    setRowMenu({ row: item.index, x: box.right - 160, y: box.bottom + 2 });
                  }}
                >
                  ⋯
                </button>
              </div>
            );
          })}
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
            onToggleHeader={() => {
              const next = !hasHeaderRow;
              useCsvViewStore.getState().setHeaderRow(filePath, next);
              setSelected(null);
              change(withHeaderRow(grid, next), next);
            }}
            onInsert={(at) => change(insertColumn(grid, at))}
            onMove={(to) => change(moveColumn(grid, columnMenu.column, to))}
            onDelete={() => {
              setSelected(null);
              change(deleteColumn(grid, columnMenu.column));
            }}
          />
        )}
      </Menu>
      <Menu position={rowMenu === null ? null : { x: rowMenu.x, y: rowMenu.y }} onClose={() => setRowMenu(null)} portal aria-label="Row">
        {rowMenu !== null && (
          <>
            <Menu.Item onClick={() => (setRowMenu(null), change(insertRow(grid, rowMenu.row)))}>Insert row above</Menu.Item>
            <Menu.Item onClick={() => (setRowMenu(null), change(insertRow(grid, rowMenu.row + 1)))}>Insert row below</Menu.Item>
            <Menu.Separator />
            <Menu.Item disabled={rowMenu.row === 0} onClick={() => (setRowMenu(null), change(moveRow(grid, rowMenu.row, rowMenu.row - 1)))}>Move up</Menu.Item>
            <Menu.Item disabled={rowMenu.row === rows - 1} onClick={() => (setRowMenu(null), change(moveRow(grid, rowMenu.row, rowMenu.row + 1)))}>Move down</Menu.Item>
            <Menu.Separator />
            <Menu.Item danger disabled={rows <= 1} onClick={() => (setRowMenu(null), setSelected(null), change(deleteRow(grid, rowMenu.row)))}>Delete row</Menu.Item>
          </>
        )}
      </Menu>
    </div>
  );
}

function HeaderCell({ text, renamable, onRename, onMenu }: { readonly text: string; readonly renamable: boolean; readonly onRename: (name: string) => void; readonly onMenu: (anchor: HTMLElement) => void }) {
  const [renaming, setRenaming] = useState(false);
  const clickTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  if (renaming)
    return (
      <div className={styles.header} role="columnheader">
        <input
          className={styles.input}
          autoFocus
          defaultValue={text}
          onFocus={(event) => event.currentTarget.select()}
          onKeyDown={(event) => {
            if (event.key === 'Enter') onRename(event.currentTarget.value);
            if (event.key === 'Enter' || event.key === 'Escape') setRenaming(false);
          }}
          onBlur={(event) => {
            if (renaming) onRename(event.currentTarget.value);
            setRenaming(false);
          }}
        />
      </div>
    );
  return (
    <div
      className={styles.header}
      role="columnheader"
      title={text}
      onClick={(event) => {
        const anchor = event.currentTarget;
        clickTimer.current = setTimeout(() => onMenu(anchor), 200);
      }}
      onDoubleClick={() => {
        if (clickTimer.current !== null) clearTimeout(clickTimer.current);
        if (renamable) setRenaming(true);
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(event.currentTarget);
      }}
    >
      <span className={styles.headerText}>{text}</span>
      <span className={styles.dots}>⋮</span>
    </div>
  );
}

interface ColumnMenuProps {
  readonly column: number;
  readonly columns: number;
  readonly hasHeaderRow: boolean;
  readonly close: () => void;
  readonly onToggleHeader: () => void;
  readonly onInsert: (at: number) => void;
  readonly onMove: (to: number) => void;
  readonly onDelete: () => void;
}

function ColumnMenuItems({ column, columns, hasHeaderRow, close, onToggleHeader, onInsert, onMove, onDelete }: ColumnMenuProps) {
  const run = (action: () => void) => () => {
    close();
    action();
  };
  return (
    <>
      <Menu.Item onClick={run(onToggleHeader)}>{hasHeaderRow ? 'Turn header row into data' : 'Use first row as header'}</Menu.Item>
      <Menu.Separator />
      <Menu.Item onClick={run(() => onInsert(column))}>Insert before</Menu.Item>
      <Menu.Item onClick={run(() => onInsert(column + 1))}>Insert after</Menu.Item>
      <Menu.Separator />
      <Menu.Item disabled={column === 0} onClick={run(() => onMove(column - 1))}>Move left</Menu.Item>
      <Menu.Item disabled={column === columns - 1} onClick={run(() => onMove(column + 1))}>Move right</Menu.Item>
      <Menu.Separator />
      <Menu.Item danger disabled={columns <= 1} onClick={run(onDelete)}>Delete column</Menu.Item>
    </>
  );
}
