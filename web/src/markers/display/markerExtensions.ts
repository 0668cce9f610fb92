// The editor bundle that draws a document's markers: the state fields and marks, the gutter and its
// width, the hover tracker, the tooltips, the pulse and the look, in that order. The feeding plugin
// sends the document's display records whenever their signature changes.

import type { Extension } from '@codemirror/state';
import { ViewPlugin, type EditorView } from '@codemirror/view';
import { documentIdOf } from '../../editor/documentIdFacet';
import { markersStore } from '../markersStore';
import { buildDisplayRecords, displaySignature } from './displayRecords';
import { markerStateFields, recordsField, setMarkerDisplay } from './markerFields';
import { markerGutter, type GutterCallbacks } from './markerGutter';
import { hoverTracker, markerTooltips, pulseField, type TooltipCallbacks } from './markerHover';
import { markerTheme } from './markerTheme';

export interface MarkerExtensionCallbacks extends TooltipCallbacks {
  readonly onMarkerClick?: GutterCallbacks['onMarkerClick'];
  readonly onClusterClick?: GutterCallbacks['onClusterClick'];
  readonly isGenerating?: GutterCallbacks['isGenerating'];
}

/** Feeds the view the records of its document; an editor starts with no remembered signature. */
const markerFeed = ViewPlugin.fromClass(
  class {
    private signature: string | null = null;
    private scheduled = false;
    private destroyed = false;
    private readonly unsubscribe: () => void;

    constructor(readonly view: EditorView) {
      this.unsubscribe = markersStore.subscribe((state, previous) => {
        const documentId = documentIdOf(this.view.state);
        if (documentId !== null && state.views[documentId] !== previous.views[documentId]) this.schedule();
      });
      this.schedule();
    }

    update() {
      // The document id may arrive after the text.
      if (this.signature === null) this.schedule();
    }

    private schedule() {
      if (this.scheduled || this.destroyed) return;
      this.scheduled = true;
      queueMicrotask(() => {
        this.scheduled = false;
        if (!this.destroyed) this.feed();
      });
    }

    private feed() {
      const documentId = documentIdOf(this.view.state);
      if (documentId === null) return;
      const records = buildDisplayRecords(markersStore.getState().getMarkersForDocument(documentId));
      const signature = displaySignature(records);
      if (signature === this.signature) return;
      this.signature = signature;
      // Typing moves the store's ranges exactly as the view already moved its records: nothing to send.
      if (signature === displaySignature(this.view.state.field(recordsField))) return;
      setMarkerDisplay(this.view, records);
    }

    destroy() {
      this.destroyed = true;
      this.unsubscribe();
    }
  },
);

export function markerExtensions(callbacks: MarkerExtensionCallbacks = {}): Extension {
  return [
    ...markerStateFields,
    markerGutter(callbacks),
    hoverTracker,
    markerTooltips(callbacks),
    pulseField,
    markerTheme,
    markerFeed,
  ];
}
