// What the markers ask of the suggested fixes: whether fixes for a marker are being made (its gutter
// sparkle twinkles) and opening the fix candidates of markers. The editor that shows both gives them
// through this facet; a view without it offers no fixes.

import { Facet } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';

export interface MarkerFixes {
  readonly isGenerating: (documentId: string | null, markerId: string) => boolean;
  readonly openCandidates: (view: EditorView, documentId: string, markerIds: readonly string[], instruction?: string) => void;
}

export const markerFixes = Facet.define<MarkerFixes, MarkerFixes | null>({ combine: (values) => values[0] ?? null });

/** Opens the fix candidates of the markers in the view, when it offers fixes. */
export function openFixCandidates(view: EditorView, documentId: string, markerIds: readonly string[], instruction?: string): void {
  view.state.facet(markerFixes)?.openCandidates(view, documentId, markerIds, instruction);
}
