// The editor state of marker display: the records (replaced as a whole, moved with the text in
// between), the hovered marker, the highlighted target and the marks drawn from them.

import { StateEffect, StateField, type EditorState, type Range } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import type { MarkerDisplayRecord } from './displayRecords';

export type Highlight = { readonly markerId: string } | { readonly from: number; readonly to: number } | null;

export const setRecordsEffect = StateEffect.define<readonly MarkerDisplayRecord[]>();
export const setHoveredEffect = StateEffect.define<string | null>();
export const setHighlightEffect = StateEffect.define<Highlight>();
/** Redraws the gutter (the markers whose fixes are being made changed). */
export const refreshGutterEffect = StateEffect.define<null>();

/** A record moved through a change: its start stays after insertions at it, its end before. */
function mapRecord(record: MarkerDisplayRecord, changes: Parameters<DecorationSet['map']>[0]): MarkerDisplayRecord {
  const from = changes.mapPos(record.from, 1);
  const to = Math.max(from, changes.mapPos(record.to, -1));
  return from === record.from && to === record.to ? record : { ...record, from, to };
}

/** The records moved through a change; the same list when none of them moved, so that what is built from it is kept. */
function mapRecords(records: readonly MarkerDisplayRecord[], changes: Parameters<DecorationSet['map']>[0]): readonly MarkerDisplayRecord[] {
  const next = records.map((record) => mapRecord(record, changes));
  return next.every((record, index) => record === records[index]) ? records : next;
}

export const recordsField = StateField.define<readonly MarkerDisplayRecord[]>({
  create: () => [],
  update: (records, tr) => {
    let next = tr.docChanged ? mapRecords(records, tr.changes) : records;
    for (const effect of tr.effects) if (effect.is(setRecordsEffect)) next = effect.value;
    return next;
  },
});

export const hoveredField = StateField.define<string | null>({
  create: () => null,
  update: (hovered, tr) => {
    let next = hovered;
    for (const effect of tr.effects) if (effect.is(setHoveredEffect)) next = effect.value;
    if (next !== null && !tr.state.field(recordsField).some((record) => record.id === next)) return null;
    return next;
  },
});

export const highlightField = StateField.define<Highlight>({
  create: () => null,
  update: (highlight, tr) => {
    let next = highlight;
    if (next !== null && 'from' in next && tr.docChanged) {
      const from = tr.changes.mapPos(next.from, 1);
      const to = tr.changes.mapPos(next.to, -1);
      next = to > from ? { from, to } : null;
    }
    for (const effect of tr.effects) if (effect.is(setHighlightEffect)) next = effect.value;
    if (next !== null && 'markerId' in next) {
      const id = next.markerId;
      if (!tr.state.field(recordsField).some((record) => record.id === id)) return null;
    }
    return next;
  },
});

const inText = (record: { from: number; to: number }, length: number) => record.from >= 0 && record.to <= length && record.from < record.to;

function markFor(record: MarkerDisplayRecord): Decoration {
  const classes = record.semantics === 'assessment' ? `cm-marker-assessment${record.accepted ? ' cm-marker-accepted' : ''}` : 'cm-marker-annotation';
  return Decoration.mark({ class: classes, attributes: { style: `--cm-marker-color: ${record.color}`, 'data-marker-ids': record.id } });
}

const marksField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update: (marks, tr) => {
    if (!tr.effects.some((effect) => effect.is(setRecordsEffect))) return marks.map(tr.changes);
    const length = tr.state.doc.length;
    const ranges = tr.state
      .field(recordsField)
      .filter((record) => inText(record, length))
      .sort((a, b) => a.from - b.from || a.to - b.to)
      .map((record) => markFor(record).range(record.from, record.to));
    return Decoration.set(ranges, true);
  },
  provide: (field) => EditorView.decorations.from(field),
});

/** The lit marks: the hovered marker, the highlighted marker or range. */
export function litDecorations(state: EditorState): DecorationSet {
  const records = state.field(recordsField);
  const length = state.doc.length;
  const lit: Range<Decoration>[] = [];
  const light = (record: MarkerDisplayRecord) => {
    if (!inText(record, length)) return;
    lit.push(
      Decoration.mark({
        class: `cm-marker-text-hovered cm-marker-text-hovered-${record.semantics}`,
        attributes: { style: `--cm-marker-color: ${record.color}` },
      }).range(record.from, record.to),
    );
  };
  const hovered = state.field(hoveredField);
  const hoveredRecord = records.find((record) => record.id === hovered);
  if (hoveredRecord !== undefined) light(hoveredRecord);
  const highlight = state.field(highlightField);
  if (highlight !== null && 'markerId' in highlight) {
    const record = records.find((entry) => entry.id === highlight.markerId);
    if (record !== undefined && record !== hoveredRecord) light(record);
  } else if (highlight !== null && inText(highlight, length)) {
    lit.push(
      Decoration.mark({ class: 'cm-marker-text-hovered cm-marker-text-hovered-annotation', attributes: { style: '--cm-marker-color: var(--color-accent)' } }).range(highlight.from, highlight.to),
    );
  }
  return Decoration.set(lit, true);
}

const litField = StateField.define<DecorationSet>({
  create: (state) => litDecorations(state),
  update: (lit, tr) => {
    const touched = tr.effects.some((effect) => effect.is(setRecordsEffect) || effect.is(setHoveredEffect) || effect.is(setHighlightEffect));
    return touched ? litDecorations(tr.state) : lit.map(tr.changes);
  },
  provide: (field) => EditorView.decorations.from(field),
});

export const markerStateFields = [recordsField, hoveredField, highlightField, marksField, litField];

export function setMarkerDisplay(view: EditorView, records: readonly MarkerDisplayRecord[]): void {
  view.dispatch({ effects: setRecordsEffect.of(records) });
}

export function setHoveredMarker(view: EditorView, id: string | null): void {
  if (view.state.field(hoveredField, false) === id) return;
  view.dispatch({ effects: setHoveredEffect.of(id) });
}

export function setHighlight(view: EditorView, highlight: Highlight): void {
  if (view.state.field(highlightField, false) === undefined) return;
  view.dispatch({ effects: setHighlightEffect.of(highlight) });
}
