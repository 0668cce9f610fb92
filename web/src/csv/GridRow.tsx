// One row of the CSV grid in the page (its columns are the sheet's). A row is drawn again only when
// its cells, its place or its selection change, so the keystrokes in a cell draw just that row (once
// the typing pauses: until then the cell's field shows them). A cell's line breaks are shown as
// marks between its lines, and its field edits them.

import { memo, useRef, useState, type KeyboardEvent } from 'react';
import type { CellPosition } from './gridMoves';
import { CellTextField } from './CellTextField';
import styles from './CsvView.module.css';

/** What a row asks of the grid; the same object for the grid's life. */
export interface GridRowActions {
  select(cell: CellPosition): void;
  edit(cell: CellPosition, selectAll: boolean): void;
  cellMenu(cell: CellPosition, x: number, y: number): void;
  rowMenu(row: number, x: number, y: number): void;
  startDrag(row: number, clientY: number): void;
  type(cell: CellPosition, text: string): void;
  editKey(event: KeyboardEvent<HTMLTextAreaElement>, cell: CellPosition): void;
  stopEditing(): void;
}

/**
 * The row actions of the grid's life, which reach the handlers of the grid's last render: a row
 * whose own properties did not change is then not drawn again.
 */
export function useRowActions(handlers: GridRowActions): GridRowActions {
  const latest = useRef(handlers);
  latest.current = handlers;
  const [actions] = useState<GridRowActions>(() => ({
    select: (cell) => latest.current.select(cell),
    edit: (cell, selectAll) => latest.current.edit(cell, selectAll),
    cellMenu: (cell, x, y) => latest.current.cellMenu(cell, x, y),
    rowMenu: (row, x, y) => latest.current.rowMenu(row, x, y),
    startDrag: (row, clientY) => latest.current.startDrag(row, clientY),
    type: (cell, text) => latest.current.type(cell, text),
    editKey: (event, cell) => latest.current.editKey(event, cell),
    stopEditing: () => latest.current.stopEditing(),
  }));
  return actions;
}

export interface GridRowProps {
  readonly index: number;
  readonly cells: readonly string[];
  readonly top: number;
  readonly dragged: boolean;
  /** The selected cell's column when it is in this row. */
  readonly selectedColumn: number | null;
  /** The edited cell's column when it is in this row, and whether its editing began with the whole text selected. */
  readonly editingColumn: number | null;
  readonly editSelectAll: boolean;
  readonly actions: GridRowActions;
}

export const GridRow = memo(function GridRow({ index, cells, top, dragged, selectedColumn, editingColumn, editSelectAll, actions }: GridRowProps) {
  const number = index + 1;
  return (
    <div
      className={`${styles.row} ${index % 2 === 1 ? styles.odd : ''} ${dragged ? styles.dragged : ''} ${editingColumn !== null ? styles.editingRow : ''}`}
      style={{ transform: `translateY(${top}px)` }}
      role="row"
      data-row={index}
    >
      <div className={styles.rowNumber}>
        <span className={styles.rowIndex}>{number}</span>
        <span
          className={styles.dragHandle}
          title="Drag to reorder"
          aria-label={`Drag row ${number}`}
          onPointerDown={(event) => {
            if (event.button !== 0) return;
            event.preventDefault();
            actions.startDrag(index, event.clientY);
          }}
        >
          ⠿
        </span>
      </div>
      {cells.map((text, column) => {
        const cell = { row: index, column };
        const isSelected = selectedColumn === column;
        const isEditing = editingColumn === column;
        return (
          <div
            key={column}
            role="gridcell"
            className={`${styles.cell} ${isSelected ? styles.selected : ''} ${isEditing ? styles.editingCell : ''}`}
            title={text}
            aria-label={hasLineBreak(text) ? text : undefined}
            aria-selected={isSelected}
            onClick={() => actions.select(cell)}
            onDoubleClick={() => actions.edit(cell, true)}
            onContextMenu={(event) => {
              event.preventDefault();
              actions.cellMenu(cell, event.clientX, event.clientY);
            }}
          >
            {isEditing ? (
              <CellTextField
                text={text}
                selectAll={editSelectAll}
                onType={(typed) => actions.type(cell, typed)}
                onKeyDown={(event) => actions.editKey(event, cell)}
                onBlur={() => actions.stopEditing()}
              />
            ) : (
              <CellLines text={text} />
            )}
          </div>
        );
      })}
      <button
        type="button"
        className={styles.rowActions}
        title="Row actions"
        aria-label={`Actions for row ${number}`}
        onClick={(event) => {
          const box = event.currentTarget.getBoundingClientRect();
          actions.rowMenu(index, box.right - 160, box.bottom + 2);
        }}
      >
        ⋯
      </button>
    </div>
  );
});

const hasLineBreak = (text: string) => text.includes('\n');

/** A cell's text, its lines side by side with a mark where each line break is. */
function CellLines({ text }: { readonly text: string }) {
  if (!hasLineBreak(text)) return text;
  return (
    <span className={styles.cellLines}>
      {text.split('\n').map((line, index) => (
        <span key={index}>
          {index > 0 && (
            <span className={styles.lineBreak} aria-hidden="true" data-testid="csv-line-break">
              ↵
            </span>
          )}
          {line}
        </span>
      ))}
    </span>
  );
}
