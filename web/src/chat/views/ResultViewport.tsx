// The collapsible viewport of a long result in the chat. Content taller than 1.3 times the collapsed
// height (280 px) is cut: in "preview" mode with a fade and a "Show all" chip (focusing into the cut
// content opens it too), in "digest" mode as an inert block whose chip shows the digest. An open
// long result has a "Show less" chip. The viewport may be controlled (`expanded` and `onToggle`).

import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import styles from './ResultViewport.module.css';

export const COLLAPSED_HEIGHT_PX = 280;
export const LONG_FACTOR = 1.3;

export interface ResultViewportProps {
  readonly children: ReactNode;
  readonly digest?: string;
  readonly expanded?: boolean;
  readonly onToggle?: (expanded: boolean) => void;
  readonly defaultExpanded?: boolean;
  readonly mode?: 'preview' | 'digest';
  readonly forceCollapse?: boolean;
}

/** Whether content of `height` pixels counts as long. */
export const isLongContent = (height: number): boolean => height > COLLAPSED_HEIGHT_PX * LONG_FACTOR;

/** The text of the chip, and its spoken label, for a viewport's state (none: no chip). */
export function chipTexts(state: { readonly collapsed: boolean; readonly long: boolean; readonly forced: boolean; readonly mode: 'preview' | 'digest'; readonly digest?: string | undefined }): { readonly text: string; readonly label: string } | null {
  const { collapsed, long, forced, mode, digest } = state;
  if (collapsed && mode === 'preview') {
    const text = digest !== undefined && digest !== '' ? `Show all · ${digest}` : 'Show all';
    return { text, label: text };
  }
  if (collapsed) {
    if (digest === undefined || digest === '') return { text: 'Show result', label: 'Show result' };
    return { text: digest, label: `Show result (${digest})` };
  }
  if (long || forced) return { text: 'Show less', label: 'Show less' };
  return null;
}

export function ResultViewport({ children, digest, expanded: controlled, onToggle, defaultExpanded = false, mode = 'preview', forceCollapse = false }: ResultViewportProps) {
  const [own, setOwn] = useState(defaultExpanded);
  const [long, setLong] = useState(false);
  const inner = useRef<HTMLDivElement>(null);
  const isControlled = controlled !== undefined;
  const expanded = isControlled ? controlled : own;

  const toggle = (next: boolean) => {
    if (isControlled) onToggle?.(next);
    else {
      setOwn(next);
      onToggle?.(next);
    }
  };

  // The full height is measured again whenever the content or the element's size changes.
  useLayoutEffect(() => {
    const element = inner.current;
    if (element === null) return undefined;
    const measure = () => setLong(isLongContent(element.scrollHeight));
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    for (const child of Array.from(element.children)) observer.observe(child);
    return () => observer.disconnect();
  }, [children]);

  useEffect(() => {
    if (!forceCollapse || !expanded) return;
    if (isControlled) onToggle?.(false);
    else setOwn(false);
    // Only a change of the forcing closes the viewport.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [forceCollapse]);

  const collapsed = (long || forceCollapse) && !expanded;
  const chip = chipTexts({ collapsed, long, forced: forceCollapse, mode, digest });
  const digestOnly = collapsed && mode === 'digest';
  return (
    <div className={styles.viewport} data-result-viewport={collapsed ? 'collapsed' : 'open'}>
      <div
        ref={inner}
        className={collapsed ? `${styles.content} ${styles.collapsed}` : styles.content}
        onFocus={() => {
          if (collapsed && mode === 'preview') toggle(true);
        }}
        {...(digestOnly ? { inert: true, 'aria-hidden': true } : {})}
      >
        {children}
      </div>
      {chip !== null && (
        <button type="button" className={styles.chip} aria-label={chip.label} aria-expanded={!collapsed} onClick={() => toggle(collapsed)}>
          {chip.text}
        </button>
      )}
    </div>
  );
}
