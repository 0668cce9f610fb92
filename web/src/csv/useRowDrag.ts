// A row dragged by its number: it follows the pointer anywhere in the window, the row it would go
// to marked, and releasing it hands the drag to `onDrop`.

import { useEffect, useRef, useState } from 'react';
import { dragTargetRow } from './gridMoves';

export interface RowDrag {
  readonly from: number;
  readonly startY: number;
  readonly target: number;
}

/** `rowCount`: the rows the grid holds now; `onDrop`: a drag released (on its own row too). */
export function useRowDrag(rowCount: () => number, onDrop: (ended: RowDrag) => void) {
  const [drag, setDrag] = useState<RowDrag | null>(null);
  const dragRef = useRef<RowDrag | null>(null);
  dragRef.current = drag;
  const latest = useRef({ rowCount, onDrop });
  latest.current = { rowCount, onDrop };
  const dragging = drag !== null;
  useEffect(() => {
    if (!dragging) return undefined;
    const onMove = (event: PointerEvent) => {
      const current = dragRef.current;
      if (current === null) return;
      const next = { ...current, target: dragTargetRow(current.from, event.clientY - current.startY, latest.current.rowCount()) };
      dragRef.current = next;
      setDrag(next);
    };
    const onUp = () => {
      const ended = dragRef.current;
      dragRef.current = null;
      setDrag(null);
      if (ended !== null) latest.current.onDrop(ended);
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

  return { drag, startDrag: (row: number, clientY: number) => setDrag({ from: row, startY: clientY, target: row }) };
}
