// A surface that floats next to an anchor element or a point: fixed-positioned, invisible until first
// placed, placed again (at most once a frame) when the window resizes, anything scrolls or its own
// size changes, and closed by a press outside it, by Escape, or when its anchor scrolls away.

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { isEntirelyOutside, placeAtAnchor, placeAtPoint, type Placement } from './placement';
import { useClickOutside } from './useClickOutside';
import styles from './FloatingSurface.module.css';

export interface FloatingSurfaceProps {
  readonly position?: { x: number; y: number } | null;
  readonly anchor?: HTMLElement | null;
  readonly onClose: () => void;
  readonly onEscape?: () => void;
  readonly portal?: boolean;
  readonly className?: string;
  readonly role?: string;
  readonly 'aria-label'?: string;
  readonly id?: string;
  readonly children?: ReactNode;
}

export function FloatingSurface(props: FloatingSurfaceProps) {
  const { position = null, anchor = null, onClose, onEscape, portal = false, className, role, id, children } = props;
  const ref = useRef<HTMLDivElement | null>(null);
  const [placement, setPlacement] = useState<Placement | null>(null);
  const frame = useRef<number | null>(null);
  const shown = position !== null || anchor !== null;

  const place = useCallback(() => {
    const element = ref.current;
    if (element === null) return;
    const surface = { width: element.offsetWidth, height: element.offsetHeight };
    const viewport = { width: window.innerWidth, height: window.innerHeight };
    if (anchor !== null) setPlacement(placeAtAnchor(anchor.getBoundingClientRect(), surface, viewport));
    else if (position !== null) setPlacement(placeAtPoint(position, surface, viewport));
  }, [anchor, position]);

  useLayoutEffect(() => {
    if (shown) place();
  }, [shown, place]);

  useEffect(() => {
    if (anchor === null) return undefined;
    const schedule = () => {
      if (frame.current !== null) return;
      frame.current = window.requestAnimationFrame(() => {
        frame.current = null;
        place();
      });
    };
    const onScrollOrResize = (event: Event) => {
      const element = ref.current;
      if (element !== null && event.target instanceof Node && element.contains(event.target)) return;
      if (!anchor.isConnected) {
        onClose();
        return;
      }
      const scrolled = event.target;
      if (scrolled instanceof Element && scrolled.contains(anchor) && isEntirelyOutside(anchor.getBoundingClientRect(), scrolled.getBoundingClientRect())) {
        onClose();
        return;
      }
      schedule();
    };
    window.addEventListener('resize', onScrollOrResize);
    window.addEventListener('scroll', onScrollOrResize, { capture: true, passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    if (ref.current !== null) observer?.observe(ref.current);
    return () => {
      window.removeEventListener('resize', onScrollOrResize);
      window.removeEventListener('scroll', onScrollOrResize, { capture: true });
      observer?.disconnect();
      if (frame.current !== null) window.cancelAnimationFrame(frame.current);
      frame.current = null;
    };
  }, [anchor, place, onClose]);

  useEffect(() => {
    if (!shown) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.isComposing) return;
      event.stopPropagation();
      (onEscape ?? onClose)();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [shown, onClose, onEscape]);

  // A submenu's flyout is drawn outside the surface (in a portal) but belongs to it: a press there is not outside.
  useClickOutside(
    ref,
    (event) => {
      if (event.target instanceof Element && event.target.closest('[data-menu-flyout]') !== null) return;
      onClose();
    },
    { enabled: shown, delay: 10 },
  );

  if (!shown) return null;
  const surface = (
    <div
      ref={ref}
      id={id}
      role={role}
      aria-label={props['aria-label']}
      className={[styles.surface, className].filter(Boolean).join(' ')}
      style={{ top: placement?.top ?? 0, left: placement?.left ?? 0, opacity: placement === null ? 0 : 1 }}
      onMouseDown={(event) => event.stopPropagation()}
    >
      {children}
    </div>
  );
  return portal ? createPortal(surface, document.body) : surface;
}
