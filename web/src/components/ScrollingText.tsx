// A label cut with an ellipsis that, after the pointer rests on it, scrolls when it does not fit.

import { useEffect, useRef, useState } from 'react';
import styles from './Small.module.css';

export interface ScrollingTextProps {
  readonly text: string;
  readonly className?: string;
  readonly delayMs?: number;
  readonly title?: string;
}

/** Pixels the text moves per second while it scrolls. */
const SCROLL_SPEED = 40;

/** Whether a text overflowing its box by `overflow` pixels scrolls (more than 1 px). */
export function shouldScroll(textWidth: number, boxWidth: number): boolean {
  return textWidth - boxWidth > 1;
}

export function ScrollingText({ text, className, delayMs = 500, title }: ScrollingTextProps) {
  const boxRef = useRef<HTMLSpanElement | null>(null);
  const textRef = useRef<HTMLSpanElement | null>(null);
  const timer = useRef<number | undefined>(undefined);
  const [period, setPeriod] = useState<number | null>(null);

  useEffect(() => {
    setPeriod(null);
    return () => window.clearTimeout(timer.current);
  }, [text]);

  const start = () => {
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => {
      const box = boxRef.current;
      const inner = textRef.current;
      if (box === null || inner === null) return;
      if (shouldScroll(inner.scrollWidth, box.clientWidth)) setPeriod(inner.scrollWidth / SCROLL_SPEED);
    }, delayMs);
  };
  const stop = () => {
    window.clearTimeout(timer.current);
    setPeriod(null);
  };

  return (
    <span ref={boxRef} className={[styles.scrollBox, className].filter(Boolean).join(' ')} title={title} onPointerEnter={start} onPointerLeave={stop}>
      {period === null ? (
        <span ref={textRef} className={styles.scrollStatic}>
          {text}
        </span>
      ) : (
        <span className={styles.scrollTrack} style={{ animationDuration: `${period}s` }}>
          <span ref={textRef}>{text}</span>
          <span aria-hidden="true">{text}</span>
        </span>
      )}
    </span>
  );
}
