import { useEffect, useRef, type RefObject } from 'react';

export interface ClickOutsideOptions {
  readonly enabled?: boolean;
  /** Milliseconds before listening starts, so the press that opened something does not close it. */
  readonly delay?: number;
}

/** Calls `onOutside` for every mouse press whose target lies outside `ref`'s element while enabled. */
export function useClickOutside(ref: RefObject<Element | null>, onOutside: (event: MouseEvent) => void, options: ClickOutsideOptions = {}) {
  const { enabled = true, delay = 0 } = options;
  const callback = useRef(onOutside);
  callback.current = onOutside;

  useEffect(() => {
    if (!enabled) return undefined;
    const onDown = (event: MouseEvent) => {
      const element = ref.current;
      if (element !== null && event.target instanceof Node && !element.contains(event.target)) callback.current(event);
    };
    let listening = false;
    const start = () => {
      document.addEventListener('mousedown', onDown, true);
      listening = true;
    };
    const timer = delay > 0 ? window.setTimeout(start, delay) : (start(), undefined);
    return () => {
      if (timer !== undefined) window.clearTimeout(timer);
      if (listening) document.removeEventListener('mousedown', onDown, true);
    };
  }, [enabled, delay, ref]);
}
