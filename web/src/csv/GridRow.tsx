// One row of the CSV grid in the page (its columns are the sheet's). A row is drawn again only when
// its cells, its place or its selection change, so the keystrokes in a cell draw just that row (once
// the typing pauses: until then the cell's field shows them).

import { memo, useLayoutEffect, useRef, type KeyboardEvent } from 'react';
import type { CellPosition } from './gridMoves';
import styles from './CsvView.module.css';

/** What a row asks of the grid; the same object for the grid's life. */
export interface GridRowActions {
  select(cell: CellPosition): void;
  edit(cell: CellPosition, selectAll: boolean): void;
  cellMenu(cell: CellPosition, x: number, y: number): void;
  rowMenu(row: number, x: number, y: number): void;
  startDrag(row: number, clientY: number): void;
  type(cell: CellPosition, text: string): void;
  editKey(event: KeyboardEvent<HTMLInputElement>, cell: CellPosition): void;
  stopEditing(): void;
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
      className={`${styles.row} ${index % 2 === 1 ? styles.odd : ''} ${dragged ? styles.dragged : ''}`}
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
        return (
          <div
            key={column}
            role="gridcell"
            className={`${styles.cell} ${isSelected ? styles.selected : ''}`}
            title={text}
            aria-selected={isSelected}
            onClick={() => actions.select(cell)}
            onDoubleClick={() => actions.edit(cell, true)}
            onContextMenu={(event) => {
              event.preventDefault();
              actions.cellMenu(cell, event.clientX, event.clientY);
            }}
          >
            {editingColumn === column ? <CellField cell={cell} text={text} selectAll={editSelectAll} actions={actions} /> : text}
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

interface CellFieldProps {
  readonly cell: CellPosition;
  readonly text: string;
  readonly selectAll: boolean;
  readonly actions: GridRowActions;
}

/**
 * The field of the edited cell. It keeps the text typed into it itself, for the grid draws the
 * keystrokes only once the typing pauses; a text the cell got otherwise (the file changed on disk) is
 * put into it.
 */
function CellField({ cell, text, selectAll, actions }: CellFieldProps) {
  const field = useRef<HTMLInputElement | null>(null);
  useLayoutEffect(() => {
    if (field.current !== null && field.current.value !== text) field.current.value = text;
  }, [text]);
  return (
    <input
      ref={field}
      className={styles.input}
      autoFocus
      defaultValue={text}
      onFocus={(event) => {
        const input = event.currentTarget;
        if (selectAll) input.select();
        else input.setSelectionRange(input.value.length, input.value.length);
      }}
      onChange={(event) => actions.type(cell, event.target.value)}
      onKeyDown={(event) => actions.editKey(event, cell)}
      onBlur={() => actions.stopEditing()}
    />
  );
}
