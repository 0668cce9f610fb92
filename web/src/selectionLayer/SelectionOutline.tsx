// Draws the outline of the page's selection while it lies within a container (the chat's list of
// messages). The container must be the shape's positioning parent: it is made `relative` when it is
// static. While a shape shows, the container carries data-selection-painted="true", under which the
// browser's own highlight is transparent.

import { useEffect, useState, type RefObject } from 'react';
import type { Outline } from '../editor/rectOutline';
import { surfaceOutline } from './surfaceOutline';
import styles from './SelectionOutline.module.css';

interface Shown {
  readonly outline: Outline;
  readonly onAccent: boolean;
}

function measure(container: HTMLElement): Shown | null {
  const selection = container.ownerDocument.getSelection();
  if (selection === null || selection.isCollapsed || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  if (!container.contains(range.commonAncestorContainer)) return null;
  const box = container.getBoundingClientRect();
  const dx = container.scrollLeft - box.left;
  const dy = container.scrollTop - box.top;
  const rects = Array.from(range.getClientRects(), (rect) => ({ left: rect.left + dx, top: rect.top + dy, right: rect.right + dx, bottom: rect.bottom + dy }));
  const outline = surfaceOutline(rects);
  if (outline === null) return null;
  const start = range.startContainer instanceof Element ? range.startContainer : range.startContainer.parentElement;
  return { outline, onAccent: start?.closest('[data-selection-surface="accent"]') != null };
}

export function SelectionOutline({ container }: { readonly container: RefObject<HTMLElement | null> }) {
  const [shown, setShown] = useState<Shown | null>(null);
  useEffect(() => {
    const element = container.current;
    if (element === null) return undefined;
    if (getComputedStyle(element).position === 'static') element.style.position = 'relative';
    const update = () => {
      const next = measure(element);
      if (next === null) delete element.dataset.selectionPainted;
      else element.dataset.selectionPainted = 'true';
      setShown(next);
    };
    const document = element.ownerDocument;
    document.addEventListener('selectionchange', update);
    window.addEventListener('resize', update);
    return () => {
      document.removeEventListener('selectionchange', update);
      window.removeEventListener('resize', update);
      delete element.dataset.selectionPainted;
    };
  }, [container]);
  if (shown === null) return null;
  const { outline } = shown;
  return (
    <div
      className={shown.onAccent ? `${styles.shape} ${styles.onAccent}` : styles.shape}
      style={{ left: outline.left, top: outline.top, width: outline.width, height: outline.height }}
      data-testid="selection-outline"
    >
      <svg aria-hidden="true" width={outline.width} height={outline.height}>
        {outline.paths.map((d) => (
          <path key={d} d={d} />
        ))}
      </svg>
    </div>
  );
}
