// The spreadsheet-like grid of a CSV file. Every change is written back into the hosting editor's
// document (in the file's own delimiter and line ends), which saves it like any document: a change of
// cells as the lines of its rows, anything else as the whole text. So that a keystroke's frame waits
// for nothing the user does not see, a keystroke in a cell reaches the document after that frame, and
// the keystrokes that closely follow it together once the typing pauses; the host calls `flush` before
// it reads the document. A keystroke is drawn by the cell's field alone, and the rest of the grid,
// the columns' widths too, once the typing pauses: widening a column at once draws every row in view
// again, which made keystrokes miss their frame. Only the visible rows and ten on each side are in
// the page.

import { useEffect, useId, useImperativeHandle, useLayoutEffect, useRef, useState, type KeyboardEvent, type Ref } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { Menu } from '../components/Menu';
import { columnLetter } from './csvText';
import { afterNextFrame, afterTypingPause } from './deferred';
import { GridWriter, type CsvDocument, type WrittenGrid } from './csvEdits';
import { deleteColumn, deleteRow, gridOf, insertColumn, insertRow, moveColumn, moveRow, parseCsvContent, renameHeader, setCell, withHeaderRow, type Grid } from './csvGrid';
import { GridHistory } from './gridHistory';
import { TypedCell } from './typedCell';
import { CellTextField } from './CellTextField';
import { useCsvViewStore } from './csvViewStore';
import { useCsvStatsStore } from './csvStatsStore';
import { columnWidths } from './columnWidths';
import { dragTargetRow, dropLineTop, nextHeaderToRename, ROW_HEIGHT, selectionAfterColumnDelete, selectionAfterColumnMove, selectionAfterRowDelete, selectionAfterRowMove, tabTarget, type CellPosition } from './gridMoves';
import { GridRow, type GridRowActions } from './GridRow';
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

interface Sheet {
  readonly grid: Grid;
  readonly hasHeaderRow: boolean;
  readonly delimiter: string;
}

interface Editing extends CellPosition {
  /** Started by a double-click, Enter or F2 (the whole text selected) rather than by a typed character. */
  readonly selectAll: boolean;
}

interface RowDrag {
  readonly from: number;
  readonly startY: number;
  readonly target: number;
}

const SIDE_WIDTH = 64;
const NO_CELLS: readonly string[] = [];

function sheetFrom(content: string, path: string): Sheet {
  const parsed = parseCsvContent(content, useCsvViewStore.getState().getHeaderRow(path));
  return { grid: gridOf(parsed), hasHeaderRow: parsed.hasHeaderRow, delimiter: parsed.delimiter };
}

const clampSelection = (selected: CellPosition | null, grid: Grid): CellPosition | null =>
  selected === null || selected.row >= grid.rows.length || selected.column >= grid.headers.length ? null : selected;

export function CsvView({ filePath, content, document, onHistoryChange, ref }: CsvViewProps) {
  // The sheet the grid holds, which every render draws; the state is only the sheet last asked to be drawn.
  const sheetRef = useRef<Sheet | null>(null);
  sheetRef.current ??= sheetFrom(content, filePath);
  const [, setDrawn] = useState<Sheet>(sheetRef.current);
  const [selected, setSelected] = useState<CellPosition | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [renaming, setRenaming] = useState<number | null>(null);
  const [columnMenu, setColumnMenu] = useState<{ column: number; anchor: HTMLElement } | null>(null);
  const [rowMenu, setRowMenu] = useState<{ row: number; x: number; y: number } | null>(null);
  const [cellMenu, setCellMenu] = useState<{ row: number; x: number; y: number } | null>(null);
  const [drag, setDrag] = useState<RowDrag | null>(null);
  const history = useRef(new GridHistory<Sheet>());
  const shownContent = useRef<string>(content);
  const documentRef = useRef(document);
  documentRef.current = document;
  const writer = useRef<GridWriter | null>(null);
  // The first write of a file the grid guessed the header of keeps the guess.
  const rememberHeader = useRef<(written: WrittenGrid) => void>(() => undefined);
  rememberHeader.current = (written) => {
    const store = useCsvViewStore.getState();
    if (store.getHeaderRow(filePath) === null) store.setHeaderRow(filePath, written.hasHeaderRow);
  };
  writer.current ??= new GridWriter(() => documentRef.current, (written) => rememberHeader.current(written));
  // The keystrokes in the cell typed into last that are not in the sheet held yet.
  const typing = useRef<TypedCell<Sheet> | null>(null);
  const heldSheet = (): Sheet => {
    const typed = typing.current;
    if (typed !== null) {
      typing.current = null;
      sheetRef.current = typed.sheet();
    }
    return sheetRef.current!;
  };
  const scroller = useRef<HTMLDivElement | null>(null);
  const sheet = heldSheet();
  const { grid, hasHeaderRow, delimiter } = sheet;
  const drawnSheet = useRef(sheet);
  drawnSheet.current = sheet;
  const drawWait = useRef<(() => void) | null>(null);

  const show = (next: Sheet) => {
    typing.current = null;
    sheetRef.current = next;
    setDrawn(next);
  };
  // Drawn once the typing pauses; a render that anything else asks for before then draws it too, as
  // every render draws the sheet held.
  const drawWhenTypingPauses = () => {
    drawWait.current?.();
    drawWait.current = afterTypingPause(() => {
      drawWait.current = null;
      const held = heldSheet();
      if (held !== drawnSheet.current) setDrawn(held);
    });
  };

  // A text changed outside the grid (the file changed on disk) rebuilds the grid.
  useEffect(() => {
    if (content === shownContent.current) return;
    shownContent.current = content;
    writer.current?.textReplaced();
    history.current.clear();
    show(sheetFrom(content, filePath));
  }, [content, filePath]);

  // Once the grid is drawn, the writer finds out how the text is written, which the first edit
  // would otherwise pay for: in a large file that is the cost of writing every row once.
  useEffect(
    () =>
      afterNextFrame(() => {
        if (typing.current === null && sheetRef.current !== null) writer.current?.prepare(sheetRef.current);
      }),
    [content],
  );

  const reportHistory = () => onHistoryChange?.(history.current.canUndo, history.current.canRedo);

  const writeBack = (before: Sheet, next: Sheet) => void writer.current?.write(before, next);
  // Whatever is still waiting reaches the document before the grid goes.
  useLayoutEffect(
    () => () => {
      drawWait.current?.();
      writer.current?.flush();
    },
    [],
  );

  const change = (next: Grid, header: boolean = hasHeaderRow) => {
    const before = heldSheet();
    history.current.change(before);
    const updated = { grid: next, hasHeaderRow: header, delimiter: before.delimiter };
    show(updated);
    writeBack(before, updated);
    reportHistory();
  };

  /**
   * A keystroke in a cell. The first after a pause is written after the frame that shows it (the file
   * shows as changed at once), the ones that follow it closely together once the typing pauses.
   */
  const typeInCell = (cell: CellPosition, text: string) => {
    const typed = typing.current;
    // The keystrokes in one cell within one undo step put their text into the sheet the first was typed into.
    const goesOn = typed !== null && typed.continuesIn(cell) && history.current.inStep;
    const base = goesOn ? typed.base : heldSheet();
    const beginsStep = history.current.change(base);
    const next = new TypedCell(base, cell, text);
    typing.current = next;
    writer.current?.writeLater(goesOn ? () => typed.sheet() : () => base, () => next.sheet(), beginsStep ? afterNextFrame : afterTypingPause);
    drawWhenTypingPauses();
    reportHistory();
  };

  const restore = (target: Sheet | null): boolean => {
    if (target === null) return false;
    const before = heldSheet();
    const updated = { ...target, delimiter: before.delimiter };
    if (updated.hasHeaderRow !== before.hasHeaderRow) useCsvViewStore.getState().setHeaderRow(filePath, updated.hasHeaderRow);
    show(updated);
    setEditing(null);
    setRenaming(null);
    setSelected((current) => clampSelection(current, updated.grid));
    writeBack(before, updated);
    reportHistory();
    return true;
  };

  const undo = () => restore(history.current.undo(heldSheet()));
  const redo = () => restore(history.current.redo(heldSheet()));
  useImperativeHandle(ref, () => ({ undo, redo, flush: () => writer.current?.flush() }));

  const columns = grid.headers.length;
  const rows = grid.rows.length;
  const widths = columnWidths(grid);
  const virtualizer = useVirtualizer({ count: rows, getScrollElement: () => scroller.current, estimateSize: () => ROW_HEIGHT, overscan: 10 });

  useEffect(() => {
    useCsvStatsStore.getState().set({ path: filePath, rows, columns, selectedCell: selected === null ? null : `${columnLetter(selected.column)}${selected.row + 1}` });
  }, [filePath, rows, columns, selected]);
  useEffect(() => () => useCsvStatsStore.getState().set(null), []);

  // A dragged row follows the pointer anywhere in the window; releasing it on another row moves it there.
  const dragRef = useRef<RowDrag | null>(null);
  dragRef.current = drag;
  const dropRow = useRef<(ended: RowDrag) => void>(() => undefined);
  dropRow.current = (ended) => {
    if (ended.target === ended.from) return;
    setSelected((current) => selectionAfterRowMove(current, ended.from, ended.target));
    change(moveRow(heldSheet().grid, ended.from, ended.target));
  };
  const dragging = drag !== null;
  useEffect(() => {
    if (!dragging) return undefined;
    const onMove = (event: PointerEvent) => {
      const current = dragRef.current;
      if (current === null) return;
      const next = { ...current, target: dragTargetRow(current.from, event.clientY - current.startY, heldSheet().grid.rows.length) };
      dragRef.current = next;
      setDrag(next);
    };
    const onUp = () => {
      const ended = dragRef.current;
      dragRef.current = null;
      setDrag(null);
      if (ended !== null) dropRow.current(ended);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onUp);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onUp);
    };
  }, [dragging]);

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
    if (mod || event.altKey || event.key.length > 1) writer.current?.flush();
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

  // The rows' requests reach this render's handlers through one object that never changes, so that
  // a row whose own properties did not change is not drawn again.
  const rowHandlers = useRef<GridRowActions | null>(null);
  rowHandlers.current = {
    select: (cell) => setSelected(cell),
    edit: startEditing,
    cellMenu: (cell, x, y) => {
      setSelected(cell);
      setCellMenu({ row: cell.row, x, y });
    },
    rowMenu: (row, x, y) => setRowMenu({ row, x, y }),
    startDrag: (row, clientY) => setDrag({ from: row, startY: clientY, target: row }),
    type: typeInCell,
    editKey: onEditKey,
    stopEditing: () => setEditing(null),
  };
  const [rowActions] = useState<GridRowActions>(() => ({
    select: (cell) => rowHandlers.current?.select(cell),
    edit: (cell, selectAll) => rowHandlers.current?.edit(cell, selectAll),
    cellMenu: (cell, x, y) => rowHandlers.current?.cellMenu(cell, x, y),
    rowMenu: (row, x, y) => rowHandlers.current?.rowMenu(row, x, y),
    startDrag: (row, clientY) => rowHandlers.current?.startDrag(row, clientY),
    type: (cell, text) => rowHandlers.current?.type(cell, text),
    editKey: (event, cell) => rowHandlers.current?.editKey(event, cell),
    stopEditing: () => rowHandlers.current?.stopEditing(),
  }));

  const width = widths.reduce((sum, value) => sum + value, 0) + SIDE_WIDTH;
  const template = `36px ${widths.map((value) => `${value}px`).join(' ')} 28px`;
  // The columns' widths reach the rows through a rule of the grid's own rather than a property the
  // rows inherit: a column that widens restyles the drawn rows alone, not every cell in them, and
  // draws no row again. The rule's text stays the same; the widths are set on its declaration, so a
  // column that widens parses no style sheet again.
  const gridId = useId();
  const columnRule = `[data-csv-grid="${gridId}"] .${styles.row} {}`;
  const columnStyle = useRef<HTMLStyleElement | null>(null);
  useLayoutEffect(() => {
    const rule = columnStyle.current?.sheet?.cssRules[0] as CSSStyleRule | undefined;
    rule?.style.setProperty('grid-template-columns', template);
  }, [columnRule, template]);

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
      <style ref={columnStyle}>{columnRule}</style>
      <div className={styles.sheet} data-csv-grid={gridId} style={{ width, minWidth: '100%' }}>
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
          <>
            <Menu.Item onClick={() => (setRowMenu(null), change(insertRow(grid, rowMenu.row)))}>Insert row above</Menu.Item>
            <Menu.Item onClick={() => (setRowMenu(null), change(insertRow(grid, rowMenu.row + 1)))}>Insert row below</Menu.Item>
            <Menu.Separator />
            <Menu.Item disabled={rowMenu.row === 0} onClick={() => (setRowMenu(null), moveRowTo(rowMenu.row, rowMenu.row - 1))}>Move up</Menu.Item>
            <Menu.Item disabled={rowMenu.row === rows - 1} onClick={() => (setRowMenu(null), moveRowTo(rowMenu.row, rowMenu.row + 1))}>Move down</Menu.Item>
            <Menu.Separator />
            <Menu.Item danger disabled={rows <= 1} onClick={() => (setRowMenu(null), deleteRowAt(rowMenu.row))}>Delete row</Menu.Item>
          </>
        )}
      </Menu>
      <Menu position={cellMenu === null ? null : { x: cellMenu.x, y: cellMenu.y }} onClose={() => setCellMenu(null)} portal aria-label="Cell">
        {cellMenu !== null && (
          <>
            <Menu.Item onClick={() => (setCellMenu(null), change(insertRow(grid, cellMenu.row)))}>Insert row above</Menu.Item>
            <Menu.Item onClick={() => (setCellMenu(null), change(insertRow(grid, cellMenu.row + 1)))}>Insert row below</Menu.Item>
            {rows > 1 && <Menu.Item danger onClick={() => (setCellMenu(null), deleteRowAt(cellMenu.row))}>Delete row</Menu.Item>}
          </>
        )}
      </Menu>
    </div>
  );
}

interface HeaderCellProps {
  readonly text: string;
  readonly renamable: boolean;
  readonly renaming: boolean;
  readonly menuOpen: boolean;
  readonly onStartRename: () => void;
  /** The new name (null when dropped) and where renaming goes on: the next or previous header, or nowhere. */
  readonly onRenameDone: (name: string | null, tab: 'next' | 'previous' | null) => void;
  readonly onMenu: (anchor: HTMLElement) => void;
}

function HeaderCell({ text, renamable, renaming, menuOpen, onStartRename, onRenameDone, onMenu }: HeaderCellProps) {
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

interface ColumnMenuProps {
  readonly column: number;
  readonly columns: number;
  readonly hasHeaderRow: boolean;
  readonly close: () => void;
  readonly onRename: () => void;
  readonly onToggleHeader: () => void;
  readonly onInsert: (at: number) => void;
  readonly onMove: (to: number) => void;
  readonly onDelete: () => void;
}

function ColumnMenuItems({ column, columns, hasHeaderRow, close, onRename, onToggleHeader, onInsert, onMove, onDelete }: ColumnMenuProps) {
  const run = (action: () => void) => () => {
    close();
    action();
  };
  return (
    <>
      {hasHeaderRow && <Menu.Item onClick={run(onRename)}>Rename…</Menu.Item>}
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
