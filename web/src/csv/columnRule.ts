// The columns' widths reach the rows through a rule of the grid's own rather than a property the
// rows inherit: a column that widens restyles the drawn rows alone, not every cell in them, and
// draws no row again. The rule's text stays the same; the widths are set on its declaration, so a
// column that widens parses no style sheet again.

import { useId, useLayoutEffect, useRef } from 'react';

/** The grid's id, the text of its rule for `rowClass`, and the style element that holds it. */
export function useColumnRule(rowClass: string | undefined, template: string) {
  const gridId = useId();
  const columnRule = `[data-csv-grid="${gridId}"] .${rowClass} {}`;
  const styleRef = useRef<HTMLStyleElement | null>(null);
  useLayoutEffect(() => {
    const rule = styleRef.current?.sheet?.cssRules[0] as CSSStyleRule | undefined;
    rule?.style.setProperty('grid-template-columns', template);
  }, [columnRule, template]);
  return { gridId, columnRule, styleRef };
}
