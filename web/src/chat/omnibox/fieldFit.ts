// The omnibox's field grows with its content up to its limit, and while empty with its
// placeholder, which wraps in a narrow chat column; it is measured again when the column's width
// changes.

import { useEffect, type RefObject } from 'react';

const MAX_FIELD_HEIGHT = 120;

export function useFieldFit(field: RefObject<HTMLTextAreaElement | null>, text: string, placeholder: string): void {
  useEffect(() => {
    const element = field.current;
    if (element === null) return undefined;
    const fit = () => {
      const measured = element.value === '' && element.placeholder !== '';
      if (measured) element.value = element.placeholder;
      element.style.height = 'auto';
      // The border box holds the content and the borders: without them the last line would scroll.
      const wanted = element.scrollHeight + element.offsetHeight - element.clientHeight;
      if (measured) element.value = '';
      element.style.height = `${Math.min(wanted, MAX_FIELD_HEIGHT)}px`;
      element.style.overflowY = wanted > MAX_FIELD_HEIGHT ? 'auto' : 'hidden';
    };
    fit();
    if (typeof ResizeObserver === 'undefined') return undefined;
    let width = element.clientWidth;
    const observer = new ResizeObserver(() => {
      if (element.clientWidth === width) return;
      width = element.clientWidth;
      fit();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [field, text, placeholder]);
}
