// Every document's markers, in memory and (for those that cannot be rebuilt) in local storage. A
// document's view is replaced as a whole whenever its markers change, so displays compare views by
// identity; documents without markers share one empty view.

import { toast } from 'sonner';
import { registerSessionRekey } from '../stores/sessionRekey';
import { createStore, useStore } from 'zustand';
import type { TrafficStatus } from '../ostrelResults/api';
import { createResolutionContext, lowerKeepingOffsets, type ResolutionContext } from './anchoring/normalize';
import { occurrenceAt, resolveTarget } from './anchoring/resolveTarget';
import { createDebouncedWriter, type DebouncedWriter } from './debouncedWriter';
import { newMarkerId } from './ids';
import { isPersisted, loadStoredMarkers, MARKERS_STORAGE_KEY, serializeMarkers } from './persistence';
import { sameSummary, summarize, type AssessmentSummary } from './summary';
import { isDocumentLevel, type Marker, type MarkerInput, type MarkerSemantics, type MarkerSource, type TextRange } from './types';

export interface DocumentMarkersView {
  readonly all: readonly Marker[];
  readonly annotations: readonly Marker[];
  readonly assessments: readonly Marker[];
}

export const EMPTY_VIEW: DocumentMarkersView = Object.freeze({ all: Object.freeze([]), annotations: Object.freeze([]), assessments: Object.freeze([]) });

/** Maps a position of the text before an edit to the text after it; `assoc` 1 puts insertions before it. */
export type MapPos = (pos: number, assoc: -1 | 1) => number;

export interface MarkersState {
  /** Every marker by id, in the order the markers entered the store. */
  readonly markers: ReadonlyMap<string, Marker>;
  readonly views: Readonly<Record<string, DocumentMarkersView>>;
  readonly summaries: Readonly<Record<string, AssessmentSummary>>;
  addMarkers(markers: readonly MarkerInput[], docText?: string): void;
  reactivateMarkers(markers: readonly MarkerInput[], docText?: string): void;
  removeMarkers(ids: readonly string[]): void;
  updateMarkerComment(id: string, comment: string): void;
  clearBySource(documentId: string, source: MarkerSource): void;
  clearBySemantics(documentId: string, semantics: MarkerSemantics): void;
  clearForAgent(documentId: string, semantics: MarkerSemantics | null): void;
  refreshResolved(documentId: string, docText: string): void;
  mapThroughChanges(documentId: string, mapPos: MapPos, newText: string, firstChangedPos?: number): boolean;
  rekey(oldId: string, newId: string): void;
  getMarkersForDocument(documentId: string): readonly Marker[];
  getAnnotations(documentId: string): readonly Marker[];
  getView(documentId: string): DocumentMarkersView;
}

export const STORAGE_FAILED_TOAST_ID = 'markers-storage-failed';

export interface MarkersStoreOptions {
  readonly storage?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  readonly target?: Pick<Window, 'addEventListener' | 'removeEventListener'> | null;
  readonly now?: () => Date;
}

function defaultStorage(): Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function buildView(markers: ReadonlyMap<string, Marker>, documentId: string): DocumentMarkersView {
  const all: Marker[] = [];
  for (const marker of markers.values()) if (marker.documentId === documentId) all.push(marker);
  if (all.length === 0) return EMPTY_VIEW;
  return { all, annotations: all.filter((marker) => marker.semantics === 'annotation'), assessments: all.filter((marker) => marker.semantics === 'assessment') };
}

const sameRange = (a: TextRange | undefined, b: TextRange | null | undefined) => (a === undefined ? b === undefined || b === null : b !== null && b !== undefined && a.from === b.from && a.to === b.to);

function withRange(marker: Marker, range: TextRange | null | undefined): Marker {
  if (range === null || range === undefined) {
    if (marker.resolvedRange === undefined) return marker;
    const { resolvedRange: _range, ...rest } = marker;
    return rest;
  }
  return { ...marker, resolvedRange: { from: range.from, to: range.to } };
}

/** Whether two markers are written alike: everything but the range, which is never stored. */
function sameStoredForm(a: Marker, b: Marker | undefined): boolean {
  if (a === b) return true;
  if (b === undefined) return false;
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  keys.delete('resolvedRange');
  for (const key of keys) {
    const left = a[key as keyof Marker];
    const right = b[key as keyof Marker];
    if (left === right) continue;
    if (typeof left !== 'object' || typeof right !== 'object' || JSON.stringify(left) !== JSON.stringify(right)) return false;
  }
  return true;
}

/** The share of markers whose loss means the text was replaced as a whole rather than edited. */
const WHOLESALE_SHARE = 0.9;
const WHOLESALE_MIN_MARKERS = 3;

export function createMarkersStore(options: MarkersStoreOptions = {}) {
  const storage = options.storage === undefined ? defaultStorage() : options.storage;
  const now = options.now ?? (() => new Date());
  let toldStorageFailed = false;
  const writer: DebouncedWriter = createDebouncedWriter({
    storage,
    target: options.target === undefined ? (typeof window === 'undefined' ? null : window) : options.target,
    onWritten: () => {
      toldStorageFailed = false;
    },
    onWriteFailed: (error) => {
      console.warn('[markersStore] could not store markers:', error);
      if (toldStorageFailed) return;
      toldStorageFailed = true;
      toast.error('Failed to save highlights', {
        id: STORAGE_FAILED_TOAST_ID,
        description: 'Your highlights could not be stored on this computer. They stay while Ostrel is open, and the next change tries again.',
      });
    },
  });

  const initial = new Map<string, Marker>();
  for (const marker of loadStoredMarkers(writer.getItem(MARKERS_STORAGE_KEY))) initial.set(marker.id, marker);
  const initialViews: Record<string, DocumentMarkersView> = {};
  for (const marker of initial.values()) initialViews[marker.documentId] ??= buildView(initial, marker.documentId);

  const store = createStore<MarkersState>()((set, get) => {
    /** Commits a new marker map and rebuilds the views and summaries of the touched documents. */
    const commit = (markers: Map<string, Marker>, touched: Iterable<string>) => {
      const views = { ...get().views };
      const summaries = { ...get().summaries };
      for (const documentId of new Set(touched)) {
        const view = buildView(markers, documentId);
        if (view === EMPTY_VIEW) delete views[documentId];
        else views[documentId] = view;
        const summary = summarize(view.all, now());
        if (summary === null) delete summaries[documentId];
        else summaries[documentId] = summary;
      }
      set({ markers, views, summaries });
    };

    const add = (inputs: readonly MarkerInput[], docText: string | undefined, allowFuzzy: boolean) => {
      if (inputs.length === 0) return;
      const markers = new Map(get().markers);
      const touched: string[] = [];
      let context: ResolutionContext | null = null;
      for (const input of inputs) {
        const id = input.id ?? newMarkerId(now().getTime());
        const previous = markers.get(id);
        let range: TextRange | null | undefined = input.resolvedRange;
        if (range === undefined && docText !== undefined) {
          context ??= createResolutionContext(docText);
          range = isDocumentLevel(input) ? null : resolveTarget(input.target, docText, { allowFuzzy, context });
        } else if (range === undefined) {
          range = previous?.resolvedRange;
        }
        markers.set(id, withRange({ ...input, id } as Marker, range));
        touched.push(input.documentId);
        if (previous !== undefined) touched.push(previous.documentId);
      }
      commit(markers, touched);
    };

    const removeWhere = (documentId: string, predicate: (marker: Marker) => boolean) => {
      const markers = new Map(get().markers);
      let changed = false;
      for (const marker of get().markers.values()) {
        if (marker.documentId === documentId && predicate(marker)) {
          markers.delete(marker.id);
          changed = true;
        }
      }
      if (changed) commit(markers, [documentId]);
    };

    const documentMarkers = (documentId: string) => get().views[documentId]?.all ?? EMPTY_VIEW.all;

    return {
      markers: initial,
      views: initialViews,
      summaries: {},
      addMarkers: (markers, docText) => add(markers, docText, true),
      reactivateMarkers: (markers, docText) => add(markers, docText, false),
      removeMarkers: (ids) => {
        const markers = new Map(get().markers);
        const touched: string[] = [];
        for (const id of ids) {
          const marker = markers.get(id);
          if (marker === undefined) continue;
          markers.delete(id);
          touched.push(marker.documentId);
        }
        if (touched.length > 0) commit(markers, touched);
      },
      updateMarkerComment: (id, comment) => {
        const marker = get().markers.get(id);
        if (marker === undefined || marker.comment === comment) return;
        const markers = new Map(get().markers);
        markers.set(id, { ...marker, comment });
        commit(markers, [marker.documentId]);
      },
      clearBySource: (documentId, source) =>
        removeWhere(documentId, (marker) => (source.type === 'user' ? marker.source.type === 'user' : marker.source.type === 'agent' && marker.source.messageId === source.messageId)),
      clearBySemantics: (documentId, semantics) => removeWhere(documentId, (marker) => marker.semantics === semantics),
      clearForAgent: (documentId, semantics) => removeWhere(documentId, (marker) => marker.position === undefined && (semantics === null || marker.semantics === semantics)),
      refreshResolved: (documentId, docText) => {
        const own = documentMarkers(documentId);
        const context = createResolutionContext(docText);
        let markers: Map<string, Marker> | null = null;
        for (const marker of own) {
          const range = isDocumentLevel(marker) ? null : resolveTarget(marker.target, docText, { allowFuzzy: false, context });
          if (sameRange(marker.resolvedRange, range)) continue;
          markers ??= new Map(get().markers);
          markers.set(marker.id, withRange(marker, range));
        }
        const summary = summarize(own, now());
        const stored = get().summaries[documentId];
        const summaryChanged = !sameSummary(summary, stored);
        if (markers === null && !summaryChanged) return;
        const summaries = { ...get().summaries };
        if (summaryChanged) {
          if (summary === null) delete summaries[documentId];
          else summaries[documentId] = summary;
        }
        if (markers === null) {
          set({ summaries });
          return;
        }
        const views = { ...get().views, [documentId]: buildView(markers, documentId) };
        set({ markers, views, summaries });
      },
      mapThroughChanges: (documentId, mapPos, newText, firstChangedPos) => {
        const ranged = documentMarkers(documentId).filter((marker) => marker.resolvedRange !== undefined);
        if (ranged.length === 0) return true;
        const moved = ranged.map((marker) => {
          const range = marker.resolvedRange as TextRange;
          const from = mapPos(range.from, 1);
          const to = mapPos(range.to, -1);
          return { marker, range, from, to, dropped: from >= to };
        });
        const dropped = moved.filter((entry) => entry.dropped).length;
        if (ranged.length >= WHOLESALE_MIN_MARKERS && dropped >= Math.ceil(WHOLESALE_SHARE * ranged.length)) return false;
        const markers = new Map(get().markers);
        let changed = false;
        let context: ResolutionContext | null = null;
        for (const { marker, range, from, to, dropped: gone } of moved) {
          if (gone) {
            markers.delete(marker.id);
            changed = true;
            continue;
          }
          const unmoved = from === range.from && to === range.to;
          if (unmoved && firstChangedPos !== undefined && to <= firstChangedPos) continue;
          let next = unmoved ? marker : { ...marker, resolvedRange: { from, to } };
          if (marker.target.type === 'pattern') {
            const text = newText.slice(from, to);
            context ??= { text: newText, lower: lowerKeepingOffsets(newText), normalized: () => createResolutionContext(newText).normalized() };
            const occurrence = occurrenceAt(text, context, from);
            if (text !== marker.target.text || occurrence !== marker.target.occurrence) next = { ...next, target: { type: 'pattern', text, occurrence } };
          }
          if (next !== marker) {
            markers.set(marker.id, next);
            changed = true;
          }
        }
        if (changed) commit(markers, [documentId]);
        return true;
      },
      rekey: (oldId, newId) => {
        if (oldId === newId || oldId === '' || newId === '') return;
        const own = documentMarkers(oldId);
        const stored = get().summaries[oldId];
        if (own.length === 0 && stored === undefined) return;
        const markers = new Map(get().markers);
        for (const marker of own) markers.set(marker.id, { ...marker, documentId: newId });
        commit(markers, [oldId, newId]);
        if (own.length > 0) console.info(`[markersStore] rekey: migrated ${own.length} marker(s) ${oldId} → ${newId}`);
      },
      getMarkersForDocument: documentMarkers,
      getAnnotations: (documentId) => get().views[documentId]?.annotations ?? EMPTY_VIEW.annotations,
      getView: (documentId) => get().views[documentId] ?? EMPTY_VIEW,
    };
  });

  // Only a change of what is stored schedules a write; the text is made when the write happens.
  let persisted = [...initial.values()].filter(isPersisted);
  store.subscribe((state, previous) => {
    if (state.markers === previous.markers) return;
    const next = [...state.markers.values()].filter(isPersisted);
    if (next.length === persisted.length && next.every((marker, index) => sameStoredForm(marker, persisted[index]))) return;
    persisted = next;
    writer.setItem(MARKERS_STORAGE_KEY, () => serializeMarkers(state.markers.values()));
  });

  return Object.assign(store, { writer });
}

export type MarkersStore = ReturnType<typeof createMarkersStore>;

export const markersStore = createMarkersStore();

export function useMarkersStore<T>(selector: (state: MarkersState) => T): T {
  return useStore(markersStore, selector);
}

/** The view of one document, the shared empty view when it has no markers. */
export function useDocumentMarkers(documentId: string | null): DocumentMarkersView {
  return useMarkersStore((state) => (documentId === null ? EMPTY_VIEW : (state.views[documentId] ?? EMPTY_VIEW)));
}

export type { AssessmentSummary, TrafficStatus };

// A draft saved as a file takes the file's id: its markers follow.
registerSessionRekey((fromId, toId) => markersStore.getState().rekey(fromId, toId));
