// Where a scroll target lands in the text.

import type { EditorState } from '@codemirror/state';
import type { ScrollTarget } from '../stores/scrollTargets';
import { fullOutline } from './headings';
import { headingTitle } from './headingAnchors';

export interface ResolvedTarget {
  readonly from: number;
  readonly to: number;
}

export type Resolution = { readonly found: ResolvedTarget } | { readonly retry: true } | null;

const cleanTitle = (text: string) => headingTitle(text.replace(/^[#\s]+/, '')).toLowerCase();

/** The range of a target; `retry` when a section was not found in an incomplete parse. */
export function resolveScrollTarget(state: EditorState, target: ScrollTarget): Resolution {
  const length = state.doc.length;
  switch (target.kind) {
    case 'pos': {
      const from = Math.max(0, Math.min(target.pos, length));
      const to = Math.max(from, Math.min(target.to ?? from, length));
      return { found: { from, to } };
    }
    case 'line': {
      const number = Math.max(1, Math.min(Math.floor(target.line), state.doc.lines));
      const line = state.doc.line(number);
      return { found: { from: line.from, to: line.to } };
    }
    case 'text': {
      const text = target.text.trim();
      if (text === '') return null;
      const at = state.doc.toString().indexOf(text);
      return at === -1 ? null : { found: { from: at, to: at + text.length } };
    }
    case 'section': {
      const wanted = target.section.replace(/^[#\s]+/, '');
      const outline = fullOutline(state);
      const heading =
        outline.headings.find((candidate) => candidate.anchor === wanted) ??
        outline.headings.find((candidate) => cleanTitle(candidate.title) === cleanTitle(wanted));
      if (heading !== undefined) return { found: { from: heading.from, to: heading.to } };
      return outline.complete ? null : { retry: true };
    }
  }
}
