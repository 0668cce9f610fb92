// The markers of the document editor, wired to the click dispatch, with the suggested fixes the
// editor gives them (markerFixes.ts).

import type { Extension } from '@codemirror/state';
import { ViewPlugin, type EditorView } from '@codemirror/view';
import { documentIdOf } from '../../editor/documentIdFacet';
import { closeMarkerUiOf, handleClusterClick, handleMarkerClick, openFindingCard, openNoteEditor } from './markerClicks';
import { markerExtensions } from './markerExtensions';
import { markerFixes, type MarkerFixes } from './markerFixes';

const closeUiOnDestroy = ViewPlugin.fromClass(
  class {
    constructor(readonly view: EditorView) {}
    destroy() {
      closeMarkerUiOf(this.view);
    }
  },
);

export function editorMarkers(fixes: MarkerFixes): Extension {
  return [
    markerExtensions({
      onMarkerClick: handleMarkerClick,
      onClusterClick: handleClusterClick,
      onEditNote: openNoteEditor,
      onOpenFinding: (markerId, view) => openFindingCard(markerId, view, 'tooltip'),
      isGenerating: (markerId, view) => fixes.isGenerating(documentIdOf(view.state), markerId),
    }),
    markerFixes.of(fixes),
    closeUiOnDestroy,
  ];
}
