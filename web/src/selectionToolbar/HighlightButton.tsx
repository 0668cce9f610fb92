// The highlight button: a swatch in the remembered colour that annotates the selection in it, and
// the colour popover that opens while the pointer rests on the swatch's area (150 ms in, 200 ms out
// unless the pointer moved to something inside the area).

import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { ANNOTATION_COLORS, lastAnnotationColor, rememberAnnotationColor, type AnnotationColor } from '../ostrels/api';
import styles from './SelectionToolbar.module.css';

export const POPOVER_OPEN_MS = 150;
export const POPOVER_CLOSE_MS = 200;

export interface HighlightButtonProps {
  readonly disabled: boolean;
  readonly onAnnotate: (color: AnnotationColor) => void;
}

export function HighlightButton({ disabled, onAnnotate }: HighlightButtonProps) {
  const [color, setColor] = useState(lastAnnotationColor);
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const area = useRef<HTMLDivElement | null>(null);

  const cancelTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => cancelTimer, []);

  const onEnter = () => {
    cancelTimer();
    timer.current = setTimeout(() => setOpen(true), POPOVER_OPEN_MS);
  };
  const onLeave = (event: MouseEvent) => {
    cancelTimer();
    if (event.relatedTarget instanceof Node && area.current?.contains(event.relatedTarget) === true) return;
    timer.current = setTimeout(() => setOpen(false), POPOVER_CLOSE_MS);
  };
  const choose = (chosen: AnnotationColor) => {
    rememberAnnotationColor(chosen.id);
    setColor(chosen);
    setOpen(false);
    onAnnotate(chosen);
  };

  return (
    <div ref={area} className={styles.highlightArea} onMouseEnter={onEnter} onMouseLeave={onLeave}>
      <button
        type="button"
        className={styles.button}
        title={`Highlight selection (${color.name})`}
        aria-label={`Highlight with ${color.name}`}
        aria-haspopup="listbox"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => onAnnotate(color)}
      >
        <span className={styles.swatch} style={{ background: color.border }} />
      </button>
      {open && (
        <div role="listbox" aria-label="Annotation colors" className={styles.popover}>
          {ANNOTATION_COLORS.map((option) => (
            <button
              key={option.id}
              type="button"
              role="option"
              aria-selected={option.id === color.id}
              aria-label={option.name}
              title={option.name}
              className={styles.colorOption}
              style={{ background: option.border }}
              disabled={disabled}
              onClick={() => choose(option)}
            />
          ))}
        </div>
      )}
    </div>
  );
}
