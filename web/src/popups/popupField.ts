// The editor's popups: floating panels anchored to a place in the text (the finding card, the staged
// edits review bar, the instruction input, the note editor). The open popups live in an editor state
// field so that they move with the text; each is drawn as an editor tooltip whose element registers
// itself in the popup registry, and the page renders the popup's content into that element.
//
// A popup with a range (`end` after `pos`) maps its start forwards and its end backwards and is
// dropped when the range becomes empty; a popup at one position is dropped when the text at it is
// deleted; a popup that tracks the selection follows the main selection and is dropped when it is empty.

import { MapMode, StateEffect, StateField, type EditorState, type Extension, type Transaction } from '@codemirror/state';
import { EditorView, showTooltip, tooltips, type Rect, type Tooltip } from '@codemirror/view';
import { popupRegistry } from './popupRegistry';

export interface PopupSpec {
  readonly id: string;
  readonly kind: string;
  readonly pos: number;
  readonly end?: number;
  /** Above the anchor (the default) or below it. */
  readonly above?: boolean;
  readonly strictSide?: boolean;
  readonly trackSelection?: boolean;
  readonly centerOnRange?: boolean;
  /** A screen rectangle to place the popup by instead of the text's. */
  readonly getAnchorRect?: () => Rect | null;
}

const addPopup = StateEffect.define<PopupSpec>();
const removePopup = StateEffect.define<string>();
const removeAllPopups = StateEffect.define<null>();

function mapPopup(spec: PopupSpec, tr: Transaction): PopupSpec | null {
  if (spec.trackSelection === true) {
    const main = tr.state.selection.main;
    if (main.empty) return null;
    return main.from === spec.pos && main.to === spec.end ? spec : { ...spec, pos: main.from, end: main.to };
  }
  if (!tr.docChanged) return spec;
  if (spec.end !== undefined && spec.end > spec.pos) {
    const pos = tr.changes.mapPos(spec.pos, 1);
    const end = tr.changes.mapPos(spec.end, -1);
    if (end <= pos) return null;
    return pos === spec.pos && end === spec.end ? spec : { ...spec, pos, end };
  }
  const pos = tr.changes.mapPos(spec.pos, 1, MapMode.TrackDel);
  if (pos === null) return null;
  return pos === spec.pos ? spec : { ...spec, pos };
}

const popupsField = StateField.define<readonly PopupSpec[]>({
  create: () => [],
  update: (popups, tr) => {
    let next: readonly PopupSpec[] = popups;
    if (popups.length > 0) {
      const mapped = popups.map((spec) => mapPopup(spec, tr)).filter((spec): spec is PopupSpec => spec !== null);
      if (mapped.length !== popups.length || mapped.some((spec, index) => spec !== popups[index])) next = mapped;
    }
    for (const effect of tr.effects) {
      if (effect.is(addPopup)) next = [...next.filter((spec) => spec.id !== effect.value.id), effect.value];
      else if (effect.is(removePopup)) next = next.filter((spec) => spec.id !== effect.value);
      else if (effect.is(removeAllPopups)) next = [];
    }
    return next;
  },
  provide: (field) => showTooltip.computeN([field], (state) => state.field(field).map(popupTooltip)),
});

/** The box of the text range on screen; the middle of the range when neither end is visible. */
function rangeRect(view: EditorView, spec: PopupSpec): Rect | null {
  const end = spec.end ?? spec.pos;
  const start = view.coordsAtPos(spec.pos, 1);
  const finish = view.coordsAtPos(end, -1);
  if (start === null && finish === null) {
    const middle = view.coordsAtPos(Math.floor((spec.pos + end) / 2));
    return middle;
  }
  const a = start ?? finish!;
  const b = finish ?? start!;
  return { left: Math.min(a.left, b.left), right: Math.max(a.right, b.right), top: Math.min(a.top, b.top), bottom: Math.max(a.bottom, b.bottom) };
}

function popupTooltip(spec: PopupSpec): Tooltip {
  return {
    pos: spec.pos,
    end: spec.end,
    above: spec.above ?? true,
    strictSide: spec.strictSide ?? false,
    arrow: false,
    create: (view) => {
      const dom = document.createElement('div');
      dom.className = `cm-editor-popup cm-editor-popup-${spec.kind}`;
      dom.dataset.popupId = spec.id;
      return {
        dom,
        mount: () => popupRegistry.getState().register({ id: spec.id, kind: spec.kind, container: dom }),
        destroy: () => popupRegistry.getState().unregister(spec.id, dom),
        getCoords: () => {
          const rect = spec.getAnchorRect?.() ?? rangeRect(view, spec) ?? { left: 0, right: 0, top: 0, bottom: 0 };
          if (spec.centerOnRange !== true) return rect;
          const editor = view.scrollDOM.getBoundingClientRect();
          const width = dom.offsetWidth;
          const centre = (rect.left + rect.right) / 2;
          const left = Math.max(editor.left, Math.min(centre - width / 2, editor.right - width));
          return { ...rect, left, right: left + width };
        },
      };
    },
  };
}

const popupTheme = EditorView.baseTheme({
  '.cm-tooltip.cm-editor-popup': { background: 'transparent', border: 'none', padding: '0', zIndex: 'var(--z-editor-popup)' },
});

/** The popup field, the tooltip space (the editor's box in the window, 4 px inside) and the popup look. */
export function editorPopups(): Extension {
  return [
    popupsField,
    tooltips({
      parent: document.body,
      tooltipSpace: (view) => {
        const box = view.dom.getBoundingClientRect();
        return {
          left: Math.max(0, box.left) + 4,
          top: Math.max(0, box.top) + 4,
          right: Math.min(window.innerWidth, box.right) - 4,
          bottom: Math.min(window.innerHeight, box.bottom) - 4,
        };
      },
    }),
    popupTheme,
  ];
}

/** Opens a popup, or replaces the open one with the same id. */
export function showPopup(view: EditorView, spec: PopupSpec): void {
  if (view.state.field(popupsField, false) === undefined) return;
  view.dispatch({ effects: addPopup.of(spec) });
}

export function hidePopup(view: EditorView, id: string): void {
  if (!isPopupOpen(view.state, id)) return;
  view.dispatch({ effects: removePopup.of(id) });
}

export function hideAllPopups(view: EditorView): void {
  if ((view.state.field(popupsField, false) ?? []).length === 0) return;
  view.dispatch({ effects: removeAllPopups.of(null) });
}

export function isPopupOpen(state: EditorState, id: string): boolean {
  return (state.field(popupsField, false) ?? []).some((spec) => spec.id === id);
}

/** `attributes` on the editor element while the popup `id` is open. */
export function attributesWhilePopupOpen(id: string, attributes: Record<string, string>): Extension {
  return EditorView.editorAttributes.compute([popupsField], (state) => (isPopupOpen(state, id) ? attributes : {}));
}

/** The open popups in order of opening. */
export function openPopups(state: EditorState): readonly PopupSpec[] {
  return state.field(popupsField, false) ?? [];
}
