// Following a link clicked in a cell: through the editor's link handler, like a link in the text.

import { Facet } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { classifyLink } from '../files/linkClassification';
import type { NavigateLink } from '../editor/markdown/linkClicks';

export const tableLinkFacet = Facet.define<() => NavigateLink | undefined, (() => NavigateLink | undefined) | null>({
  combine: (values) => values[values.length - 1] ?? null,
});

export function navigateFromTable(view: EditorView, href: string): void {
  const target = classifyLink(href);
  if (target.kind === 'unsupported') return;
  view.state.facet(tableLinkFacet)?.()?.(target, href);
}
