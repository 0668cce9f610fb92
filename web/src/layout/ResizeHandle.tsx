// A vertical separator that resizes the panel beside it: dragged with the primary button (one update
// per animation frame, committed on release), moved 16 px by the arrow keys, reset by a double click.

import { useRef } from 'react';
import { RESIZE_KEY_STEP } from '../stores/panelWidths';
import styles from './MainLayout.module.css';

export interface ResizeHandleProps {
  readonly label: string;
  readonly value: number;
  readonly min: number;
  readonly max: number;
  /** The edge of the panel the handle drags: "right" for a left panel, "left" for a right one. */
  readonly edge: 'right' | 'left';
  /** Every width while dragging (applied without storing). */
  readonly onChange: (width: number) => void;
  /** The final width (applied and stored). */
  readonly onCommit: (width: number) => void;
  readonly onReset: () => void;
}

const clamp = (value: number, min: number, max: number) => Math.round(Math.min(max, Math.max(min, value)));

export function ResizeHandle({ label, value, min, max, edge, onChange, onCommit, onReset }: ResizeHandleProps) {
  const drag = useRef<{ startX: number; startWidth: number; last: number; frame: number | null } | null>(null);
  const direction = edge === 'right' ? 1 : -1;

  const endDrag = (element: HTMLElement, pointerId: number) => {
    const state = drag.current;
    if (state === null) return;
    if (state.frame !== null) cancelAnimationFrame(state.frame);
    drag.current = null;
    document.body.classList.remove('is-resizing-panel');
    if (element.hasPointerCapture(pointerId)) element.releasePointerCapture(pointerId);
    onCommit(state.last);
  };

  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      aria-valuenow={value}
      aria-valuemin={min}
      aria-valuemax={max}
      tabIndex={0}
      className={styles.resizeHandle}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        event.currentTarget.setPointerCapture(event.pointerId);
        document.body.classList.add('is-resizing-panel');
        drag.current = { startX: event.clientX, startWidth: value, last: value, frame: null };
      }}
      onPointerMove={(event) => {
        const state = drag.current;
        if (state === null) return;
        state.last = clamp(state.startWidth + direction * (event.clientX - state.startX), min, max);
        if (state.frame === null) {
          state.frame = requestAnimationFrame(() => {
            if (drag.current === null) return;
            drag.current.frame = null;
            onChange(drag.current.last);
          });
        }
      }}
      onPointerUp={(event) => endDrag(event.currentTarget, event.pointerId)}
      onPointerCancel={(event) => endDrag(event.currentTarget, event.pointerId)}
      onDoubleClick={onReset}
      onKeyDown={(event) => {
        if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
        event.preventDefault();
        const step = (event.key === 'ArrowRight' ? 1 : -1) * direction * RESIZE_KEY_STEP;
        onCommit(clamp(value + step, min, max));
      }}
    />
  );
}
