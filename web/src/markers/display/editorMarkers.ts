// The markers and suggested fixes of the document editor, wired to the click dispatch.

import type { Extension } from '@codemirror/state';
import { ViewPlugin, type EditorView } from '@codemirror/view';
import { documentIdOf } from '../../editor/documentIdFacet';
import { isGeneratingFor, suggestedFixes } from '../../suggestedFixes/api';
import { closeMarkerUiOf, handleClusterClick, handleMarkerClick, openFindingCard, openNoteEditor } from './markerClicks';
import { markerExtensions } from './markerExtensions';

const closeUiOnDestroy = ViewPlugin.fromClass(
  class {
    constructor(readonly view: EditorView) {}
    destroy() {
      closeMarkerUiOf(this.view);
    }
  },
);

export function editorMarkers(): Extension {
  return [
    markerExtensions({
      onMarkerClick: handleMarkerClick,
      onClusterClick: handleClusterClick,
      onEditNote: openNoteEditor,
      onOpenFinding: (markerId, view) => openFindingCard(markerId, view, 'tooltip'),
      isGenerating: (markerId, view) => isGeneratingFor(documentIdOf(view.state), markerId),
    }),
    suggestedFixes(),
    closeUiOnDestroy,
  ];
}
