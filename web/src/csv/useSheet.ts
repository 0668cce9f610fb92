// The sheet the CSV grid holds and its way into the document. Every change is written back into
// the hosting editor's document (csvEdits.ts), and kept in the undo history. A keystroke in a cell
// is held apart from the sheet (typedCell.ts) and reaches the document after the frame that shows
// it, the keystrokes that closely follow it together once the typing pauses; the rest of the grid
// is drawn again once the typing pauses too. A text changed outside the grid rebuilds the sheet.

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { afterNextFrame, afterTypingPause } from './deferred';
import { GridWriter, type CsvDocument, type WrittenGrid } from './csvEdits';
import { gridOf, parseCsvContent, type Grid } from './csvGrid';
import { GridHistory } from './gridHistory';
import type { CellPosition } from './gridMoves';
import { TypedCell } from './typedCell';
import { useCsvViewStore } from './csvViewStore';

export interface Sheet {
  readonly grid: Grid;
  readonly hasHeaderRow: boolean;
  readonly delimiter: string;
}

function sheetFrom(content: string, path: string): Sheet {
  const parsed = parseCsvContent(content, useCsvViewStore.getState().getHeaderRow(path));
  return { grid: gridOf(parsed), hasHeaderRow: parsed.hasHeaderRow, delimiter: parsed.delimiter };
}

export interface SheetInputs {
  readonly filePath: string;
  readonly content: string;
  readonly document: CsvDocument;
  readonly onHistoryChange?: ((canUndo: boolean, canRedo: boolean) => void) | undefined;
  /** An undo or redo put this grid back: what the grid shows of the one before (editing, selection) goes. */
  readonly onRestored: (grid: Grid) => void;
}

export function useSheet({ filePath, content, document, onHistoryChange, onRestored }: SheetInputs) {
  // The sheet the grid holds, which every render draws; the state is only the sheet last asked to be drawn.
  const sheetRef = useRef<Sheet | null>(null);
  sheetRef.current ??= sheetFrom(content, filePath);
  const [, setDrawn] = useState<Sheet>(sheetRef.current);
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
  const sheet = heldSheet();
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

  const change = (next: Grid, header: boolean = sheet.hasHeaderRow) => {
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
    onRestored(updated.grid);
    writeBack(before, updated);
    reportHistory();
    return true;
  };

  const undo = () => restore(history.current.undo(heldSheet()));
  const redo = () => restore(history.current.redo(heldSheet()));

  return {
    sheet,
    /** The sheet with the keystrokes held apart put into it. */
    heldSheet,
    change,
    typeInCell,
    undo,
    redo,
    /** Writes into the document the keystrokes that have not reached it yet. */
    flush: () => writer.current?.flush(),
  };
}
