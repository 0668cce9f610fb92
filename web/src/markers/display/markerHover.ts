// Hover over markers: the tracker that makes the marker under the pointer the hovered one, the
// tooltips with a marker's note or finding after the pointer rests, and the pulse on the lines a
// jump lands on.

import { StateEffect, StateField, type Extension, type Range } from '@codemirror/state';
import { Decoration, EditorView, hoverTooltip, ViewPlugin, type DecorationSet } from '@codemirror/view';
import { openPopups } from '../../popups/popupField';
import { STATUS_LABELS } from '../types';
import type { MarkerDisplayRecord } from './displayRecords';
import { recordsField, setHoveredMarker } from './markerFields';

const MOVE_THRESHOLD_PX = 3;
const HOVER_CLEAR_MS = 200;
const TOOLTIP_DELAY_MS = 300;
export const PULSE_MS = 1500;

/** The record under a screen point: an element that names a marker, else the first record holding the text position. */
function recordAt(view: EditorView, event: MouseEvent): string | null {
  const target = event.target instanceof Element ? event.target.closest('[data-marker-id]') : null;
  if (target instanceof HTMLElement && target.dataset.markerId !== undefined && view.dom.contains(target)) return target.dataset.markerId;
  if (!(event.target instanceof Node) || !view.contentDOM.contains(event.target)) return null;
  const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
  if (pos === null) return null;
  return view.state.field(recordsField).find((record) => record.from <= pos && pos < record.to)?.id ?? null;
}

const hoverTracker = ViewPlugin.fromClass(
  class {
    private lastX = Number.NaN;
    private lastY = Number.NaN;
    private clearTimer: ReturnType<typeof setTimeout> | null = null;
    private readonly onMove = (event: MouseEvent) => {
      if (Math.abs(event.clientX - this.lastX) + Math.abs(event.clientY - this.lastY) < MOVE_THRESHOLD_PX) return;
      this.lastX = event.clientX;
      this.lastY = event.clientY;
      const id = recordAt(this.view, event);
      if (id === null) {
        this.clearLater();
        return;
      }
      this.cancelClear();
      setHoveredMarker(this.view, id);
    };
    private readonly onLeave = () => this.clearLater();

    constructor(readonly view: EditorView) {
      view.dom.addEventListener('mousemove', this.onMove);
      view.dom.addEventListener('mouseleave', this.onLeave);
      window.addEventListener('blur', this.onLeave);
    }

    private cancelClear() {
      if (this.clearTimer !== null) clearTimeout(this.clearTimer);
      this.clearTimer = null;
    }

    private clearLater() {
      if (this.clearTimer !== null) return;
      this.clearTimer = setTimeout(() => {
        this.clearTimer = null;
        if (this.view.dom.isConnected) setHoveredMarker(this.view, null);
      }, HOVER_CLEAR_MS);
    }

    destroy() {
      this.cancelClear();
      this.view.dom.removeEventListener('mousemove', this.onMove);
      this.view.dom.removeEventListener('mouseleave', this.onLeave);
      window.removeEventListener('blur', this.onLeave);
    }
  },
);

export interface TooltipCallbacks {
  readonly onEditNote?: (markerId: string, view: EditorView) => void;
  readonly onOpenFinding?: (markerId: string, view: EditorView) => void;
}

function dot(record: MarkerDisplayRecord): HTMLElement {
  const element = document.createElement('span');
  element.className = `cm-marker-tooltip-dot${record.semantics === 'annotation' ? ' cm-marker-tooltip-square' : ''}`;
  element.style.background = record.color;
  return element;
}

/** The tooltip element for the records at one place. */
export function markerTooltipContent(records: readonly MarkerDisplayRecord[], onEditNote?: (id: string) => void, onOpenFinding?: (id: string) => void): HTMLElement {
  const root = document.createElement('div');
  root.className = 'cm-marker-tooltip-body';
  for (const record of records) {
    const row = document.createElement('div');
    row.className = 'cm-marker-tooltip-row';
    if (record.verdictLabel !== undefined) {
      row.classList.add('cm-marker-tooltip-finding');
      const head = document.createElement('div');
      head.className = 'cm-marker-tooltip-head';
      const verdict = document.createElement('strong');
      verdict.textContent = record.verdictLabel;
      head.append(dot(record), verdict);
      if (record.findingOrder !== undefined) {
        const order = document.createElement('span');
        order.className = 'cm-marker-tooltip-order';
        order.textContent = record.findingOrder;
        head.append(order);
      }
      const title = document.createElement('div');
      title.className = 'cm-marker-tooltip-title';
      title.textContent = record.positionTitle ?? '';
      const reason = document.createElement('div');
      reason.textContent = record.comment;
      row.append(head, title, reason);
      if (onOpenFinding !== undefined) {
        const hint = document.createElement('div');
        hint.className = 'cm-marker-tooltip-action';
        hint.textContent = 'Click for the rule and actions';
        row.append(hint);
        row.title = 'Show the rule and the actions';
        row.setAttribute('role', 'button');
        row.addEventListener('mousedown', (event) => {
          event.preventDefault();
          onOpenFinding(record.id);
        });
      }
    } else {
      const text = document.createElement('span');
      text.className = 'cm-marker-tooltip-text';
      text.textContent = record.comment !== '' ? record.comment : record.semantics === 'assessment' ? (record.status !== undefined ? STATUS_LABELS[record.status] : 'assessment') : 'Highlighted';
      row.append(dot(record), text);
      if (record.category !== undefined && record.category !== '') {
        const tag = document.createElement('span');
        tag.className = 'cm-marker-tooltip-tag';
        tag.textContent = record.category;
        row.append(tag);
      }
      if (record.semantics === 'annotation' && onEditNote !== undefined) {
        const edit = document.createElement('button');
        edit.type = 'button';
        edit.className = 'cm-marker-tooltip-edit';
        edit.textContent = '✎';
        edit.title = record.comment === '' ? 'Add note' : 'Edit note';
        edit.addEventListener('mousedown', (event) => {
          event.preventDefault();
          onEditNote(record.id);
        });
        row.append(edit);
      }
    }
    root.append(row);
  }
  return root;
}

function markerTooltips(callbacks: TooltipCallbacks): Extension {
  return hoverTooltip(
    (view, pos) => {
      const popups = openPopups(view.state);
      const covered = (record: MarkerDisplayRecord) => popups.some((popup) => popup.pos < record.to && (popup.end ?? popup.pos) >= record.from);
      const records = view.state.field(recordsField).filter((record) => record.from <= pos && pos < record.to && !covered(record));
      const first = records[0];
      if (first === undefined) return null;
      return {
        pos: first.from,
        end: first.to,
        above: true,
        create: () => {
          const dom = document.createElement('div');
          dom.className = 'cm-marker-tooltip';
          const { onEditNote, onOpenFinding } = callbacks;
          dom.append(
            markerTooltipContent(
              records,
              onEditNote === undefined ? undefined : (id) => onEditNote(id, view),
              onOpenFinding === undefined ? undefined : (id) => onOpenFinding(id, view),
            ),
          );
          return { dom };
        },
      };
    },
    { hoverTime: TOOLTIP_DELAY_MS },
  );
}

const startPulse = StateEffect.define<{ from: number; to: number } | null>();
const pulseLine = Decoration.line({ class: 'cm-marker-pulse-line' });

const pulseField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update: (pulse, tr) => {
    let next = pulse.map(tr.changes);
    for (const effect of tr.effects) {
      if (!effect.is(startPulse)) continue;
      if (effect.value === null) {
        next = Decoration.none;
        continue;
      }
      const doc = tr.state.doc;
      const first = doc.lineAt(Math.min(effect.value.from, doc.length)).number;
      const last = doc.lineAt(Math.min(Math.max(effect.value.to, effect.value.from), doc.length)).number;
      const lines: Range<Decoration>[] = [];
      for (let number = first; number <= last; number += 1) lines.push(pulseLine.range(doc.line(number).from));
      next = Decoration.set(lines);
    }
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const pulseTimers = new WeakMap<EditorView, ReturnType<typeof setTimeout>>();

/** Lights the lines from `from` to `to` for a moment (the place a jump landed on). */
export function pulse(view: EditorView, from: number, to: number): void {
  if (view.state.field(pulseField, false) === undefined) return;
  const running = pulseTimers.get(view);
  if (running !== undefined) clearTimeout(running);
  view.dispatch({ effects: startPulse.of(null) });
  requestAnimationFrame(() => {
    if (!view.dom.isConnected) return;
    view.dispatch({ effects: startPulse.of({ from, to }) });
    pulseTimers.set(
      view,
      setTimeout(() => {
        pulseTimers.delete(view);
        if (view.dom.isConnected) view.dispatch({ effects: startPulse.of(null) });
      }, PULSE_MS),
    );
  });
}

export { hoverTracker, markerTooltips, pulseField };
