// The gutter of marker dots beside the lines, with a "+N" cluster for a line of many markers. Dots
// are interactive when the editor handles marker clicks; a lit dot (hovered or highlighted) and an
// interactive dot under the pointer show a sparkle instead of their core.

import { syntaxTree } from '@codemirror/language';
import { RangeSet, StateField, type EditorState, type Extension } from '@codemirror/state';
import { EditorView, gutter, GutterMarker, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { sparkleMarkup } from '../../components/Sparkle';
import { STATUS_LABELS } from '../types';
import { gutterLayout, lineDots, type GutterLayout } from './gutterLayout';
import type { MarkerDisplayRecord } from './displayRecords';
import { highlightField, hoveredField, recordsField, refreshGutterEffect } from './markerFields';

export interface MarkerClick {
  readonly markerIds: readonly string[];
  readonly x?: number;
  readonly y?: number;
}

export interface GutterCallbacks {
  readonly onMarkerClick?: (click: MarkerClick, view: EditorView) => void;
  readonly onClusterClick?: (click: Required<MarkerClick>, view: EditorView) => void;
  /** Whether fixes for the marker are being made (its sparkle twinkles). */
  readonly isGenerating?: (markerId: string, view: EditorView) => boolean;
}

const layoutField = StateField.define<GutterLayout>({
  create: (state) => gutterLayout(state, state.field(recordsField)),
  update: (layout, tr) => {
    const records = tr.state.field(recordsField);
    // A table parsed later moves its markers to its first line.
    const unchanged = records === tr.startState.field(recordsField) && !tr.docChanged && syntaxTree(tr.state) === syntaxTree(tr.startState);
    return unchanged ? layout : gutterLayout(tr.state, records);
  },
});

function dotTexts(record: MarkerDisplayRecord, interactive: boolean): { title: string; label: string } {
  const kind = record.semantics === 'assessment' && record.status !== undefined ? STATUS_LABELS[record.status] : record.semantics;
  if (!interactive) return { title: record.comment, label: record.comment === '' ? kind : `${kind}: ${record.comment}` };
  const action = record.semantics === 'assessment' ? 'click to suggest a fix' : 'click for an AI rewrite';
  return {
    title: record.comment === '' ? `Click — ${action}` : `${record.comment} — ${action}`,
    label: `${kind}${record.comment === '' ? '' : `: ${record.comment}`} (${action})`,
  };
}

class LineMarker extends GutterMarker {
  constructor(
    readonly records: readonly MarkerDisplayRecord[],
    readonly lit: string | null,
    readonly interactive: boolean,
    readonly generating: ReadonlySet<string>,
  ) {
    super();
  }

  override eq(other: LineMarker): boolean {
    return (
      other.lit === this.lit &&
      other.interactive === this.interactive &&
      other.records.length === this.records.length &&
      other.records.every((record, index) => record === this.records[index]) &&
      [...this.generating].join() === [...other.generating].join()
    );
  }

  override toDOM(): Node {
    const wrap = document.createElement('div');
    wrap.className = 'cm-marker-gutter-line';
    const { dots, clustered } = lineDots(this.records);
    for (const record of dots) {
      const dot = document.createElement('div');
      const classes = ['cm-marker-gutter-dot'];
      if (this.interactive) classes.push('cm-marker-gutter-dot-interactive');
      if (this.lit === record.id) classes.push('cm-marker-gutter-dot-hovered');
      if (record.accepted) classes.push('cm-marker-gutter-dot-accepted');
      dot.className = classes.join(' ');
      dot.dataset.markerId = record.id;
      dot.dataset.kind = record.semantics;
      dot.style.setProperty('--cm-marker-color', record.color);
      const texts = dotTexts(record, this.interactive);
      dot.title = texts.title;
      dot.setAttribute('aria-label', texts.label);
      dot.setAttribute('role', this.interactive ? 'button' : 'img');
      const core = document.createElement('span');
      core.className = record.semantics === 'assessment' ? `cm-marker-gutter-core cm-marker-gutter-dot-${record.status ?? 'none'}` : 'cm-marker-gutter-core cm-marker-gutter-square';
      dot.append(core);
      if (this.interactive || this.lit === record.id) {
        const sparkle = document.createElement('span');
        sparkle.className = 'cm-marker-gutter-sparkle';
        sparkle.innerHTML = sparkleMarkup(11, this.generating.has(record.id));
        dot.append(sparkle);
      }
      wrap.append(dot);
    }
    if (clustered > 0) {
      const cluster = document.createElement('div');
      cluster.className = 'cm-marker-gutter-cluster';
      cluster.setAttribute('role', 'button');
      cluster.title = `${this.records.length} markers on this line — click to list`;
      cluster.setAttribute('aria-label', `${this.records.length} markers on this line`);
      cluster.textContent = `+${clustered}`;
      wrap.append(cluster);
    }
    return wrap;
  }
}

/** The dot lit on a line: the hovered marker when shown there, else the highlighted one. */
function litOn(state: EditorState, records: readonly MarkerDisplayRecord[]): string | null {
  const shown = lineDots(records).dots;
  const hovered = state.field(hoveredField);
  if (hovered !== null && shown.some((record) => record.id === hovered)) return hovered;
  const highlight = state.field(highlightField);
  if (highlight !== null && 'markerId' in highlight && shown.some((record) => record.id === highlight.markerId)) return highlight.markerId;
  return null;
}

/** The root's "--cm-marker-gutter-cells" follows the fullest line. */
const gutterWidth = ViewPlugin.fromClass(
  class {
    private cells = 0;
    constructor(view: EditorView) {
      this.apply(view);
    }
    update(update: ViewUpdate) {
      this.apply(update.view);
    }
    private apply(view: EditorView) {
      const cells = view.state.field(layoutField).cells;
      if (cells === this.cells) return;
      this.cells = cells;
      view.dom.style.setProperty('--cm-marker-gutter-cells', String(cells));
    }
  },
);

export function markerGutter(callbacks: GutterCallbacks): Extension {
  const interactive = callbacks.onMarkerClick !== undefined;
  return [
    layoutField,
    gutter({
      class: 'cm-marker-assessment-gutter',
      markers: (view) => {
        const generating = new Set<string>();
        const layout = view.state.field(layoutField);
        const ranges = layout.lines.map((line) => {
          for (const record of line.records) if (callbacks.isGenerating?.(record.id, view) === true) generating.add(record.id);
          return new LineMarker(line.records, litOn(view.state, line.records), interactive, generating).range(line.lineFrom);
        });
        return RangeSet.of(ranges, true);
      },
      lineMarkerChange: (update) =>
        update.state.field(layoutField) !== update.startState.field(layoutField) ||
        update.state.field(hoveredField) !== update.startState.field(hoveredField) ||
        update.state.field(highlightField) !== update.startState.field(highlightField) ||
        update.transactions.some((tr) => tr.effects.some((effect) => effect.is(refreshGutterEffect))),
      domEventHandlers: {
        mousedown: (view, block, event) => {
          const mouse = event as MouseEvent;
          const target = mouse.target instanceof Element ? mouse.target : null;
          const line = view.state.field(layoutField).lines.find((entry) => view.lineBlockAt(entry.lineFrom).from === block.from);
          if (line === undefined) return false;
          const cluster = target?.closest('.cm-marker-gutter-cluster');
          if (cluster instanceof HTMLElement && callbacks.onClusterClick !== undefined) {
            const box = cluster.getBoundingClientRect();
            callbacks.onClusterClick({ markerIds: line.records.map((record) => record.id), x: box.right, y: box.bottom }, view);
            mouse.preventDefault();
            return true;
          }
          if (callbacks.onMarkerClick === undefined) return false;
          const dot = target?.closest('.cm-marker-gutter-dot');
          if (dot instanceof HTMLElement && dot.dataset.markerId !== undefined) {
            callbacks.onMarkerClick({ markerIds: [dot.dataset.markerId] }, view);
            mouse.preventDefault();
            return true;
          }
          const assessments = line.records.filter((record) => record.semantics === 'assessment');
          if (assessments.length === 0) return false;
          const cell = target?.closest('.cm-gutterElement') ?? target;
          const box = cell?.getBoundingClientRect();
          callbacks.onMarkerClick({ markerIds: assessments.map((record) => record.id), x: box?.right ?? mouse.clientX, y: box?.bottom ?? mouse.clientY }, view);
          mouse.preventDefault();
          return true;
        },
      },
    }),
    gutterWidth,
  ];
}
