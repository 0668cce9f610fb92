// Dropping a dragged section or selection into a Markdown document. While such a drag is under way
// the editor is an "insert" drop target: a caret shows where the text would land (never inside the
// editor's own dragged selection), the view scrolls near its top and bottom edges, and the drop
// lands at the caret. The editor's own selection moves; another selection's text and a section's
// text are inserted and selected.

import { EditorSelection, StateEffect, StateField, type EditorState, type Extension, type TransactionSpec } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet } from '@codemirror/view';
import { toast } from 'sonner';
import { SOURCE_DROP_EVENT, useSourceDragStore, type DragPayload, type SourceDropDetail } from '../chat/api';
import { useCurrentDocumentStore } from '../stores/currentDocumentStore';
import { outline } from '../ipc/api';
import { blockInsertion } from '../editor/viewMath';
import { editorDragOriginOf } from './selectionDrag';

export const SECTION_GONE_TEXT = 'That section is no longer there.';
const EDGE_BAND_PX = 48;
const EDGE_STEP_PX = 14;

const setDropCaret = StateEffect.define<number | null>();

class DropCaretWidget extends WidgetType {
  override eq(): boolean {
    return true;
  }
  toDOM(): HTMLElement {
    const caret = document.createElement('span');
    caret.className = 'cm-section-drop-caret';
    caret.setAttribute('aria-hidden', 'true');
    return caret;
  }
  override ignoreEvent(): boolean {
    return true;
  }
}

const dropCaretField = StateField.define<number | null>({
  create: () => null,
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(setDropCaret)) return effect.value;
    return value === null ? null : tr.changes.mapPos(value);
  },
  provide: (field) =>
    EditorView.decorations.from(field, (pos): DecorationSet => (pos === null ? Decoration.none : Decoration.set([Decoration.widget({ widget: new DropCaretWidget(), side: 1 }).range(pos)]))),
});

const dropsHere = (payload: DragPayload | null): boolean => payload !== null && (payload.source.kind === 'section' || payload.source.kind === 'selection');

/**
 * The text position under the pointer: the nearest one (beside a line's end it is that end), else
 * the start when above the middle and the end below it.
 */
export function dropPosition(view: EditorView, x: number, y: number): number {
  const found = view.posAtCoords({ x, y }, false);
  if (found !== null) return found;
  const rect = view.scrollDOM.getBoundingClientRect();
  return y < rect.top + rect.height / 2 ? 0 : view.state.doc.length;
}

/** The move of the editor's own selection [from, to) to `pos`, or none when it would land in itself. */
export function moveSpec(state: EditorState, from: number, to: number, pos: number): TransactionSpec | null {
  if (pos >= from && pos <= to) return null;
  const text = state.sliceDoc(from, to);
  const multiline = text.includes('\n');
  const doc = state.doc.toString();
  const block = multiline ? blockInsertion(doc, pos, text) : { insert: text, caret: text.length };
  const changes = state.changes([
    { from, to, insert: '' },
    { from: pos, insert: block.insert },
  ]);
  const caret = changes.mapPos(pos, -1) + block.caret;
  return { changes, selection: EditorSelection.cursor(caret), userEvent: 'move.drag', scrollIntoView: true };
}

/** Inserting `text` at `pos` (as a block when asked) and selecting it. */
export function insertSpec(state: EditorState, pos: number, text: string, asBlock: boolean): TransactionSpec {
  const block = asBlock ? blockInsertion(state.doc.toString(), pos, text) : { insert: text, caret: text.length };
  const end = pos + block.caret;
  return { changes: { from: pos, insert: block.insert }, selection: EditorSelection.range(end - text.length, end), userEvent: 'input.insert', scrollIntoView: true };
}

/** The text of a dragged section: from the open document when it is that file, else from the back end. */
async function sectionText(path: string, section: string): Promise<string> {
  const current = useCurrentDocumentStore.getState();
  if (current.filePath === path) {
    const known = current.sections.find((item) => item.number === section);
    if (known !== undefined && known.from >= 0 && known.end >= known.from && known.end <= current.content.length) return current.content.slice(known.from, known.end);
  }
  try {
    const answer = await outline.getDocumentSection(path, section);
    return typeof answer === 'string' ? answer : '';
  } catch (error) {
    console.warn('[DocumentEditor] could not read the dropped section', section, 'of', path, error);
    return '';
  }
}

async function drop(view: EditorView, detail: SourceDropDetail): Promise<void> {
  const { payload } = detail;
  const pos = dropPosition(view, detail.x, detail.y);
  const source = payload.source;
  if (source.kind === 'selection') {
    const own = editorDragOriginOf(payload);
    if (own !== null && own.view === view) {
      const spec = moveSpec(view.state, own.from, own.to, pos);
      if (spec !== null) view.dispatch(spec);
      view.focus();
      return;
    }
    if (source.text.trim() === '') return;
    view.dispatch(insertSpec(view.state, pos, source.text, source.text.includes('\n')));
    view.focus();
    return;
  }
  if (source.kind !== 'section') return;
  const text = (await sectionText(source.ref.path, source.ref.section)).trim();
  if (!view.dom.isConnected) return;
  if (text === '') {
    toast.error(SECTION_GONE_TEXT);
    return;
  }
  view.dispatch(insertSpec(view.state, Math.min(pos, view.state.doc.length), text, true));
  view.focus();
}

const dropTracker = ViewPlugin.fromClass(
  class {
    private pointer: { x: number; y: number } | null = null;
    private frame: number | null = null;
    private readonly stopStore: () => void;
    private readonly view: EditorView;

    constructor(view: EditorView) {
      this.view = view;
      view.dom.addEventListener(SOURCE_DROP_EVENT, this.onDrop);
      this.stopStore = useSourceDragStore.subscribe((state) => this.follow(state.payload));
      this.follow(useSourceDragStore.getState().payload);
    }

    private readonly onDrop = (event: Event) => {
      const detail = (event as CustomEvent<SourceDropDetail>).detail;
      if (detail?.payload === undefined || !dropsHere(detail.payload)) return;
      event.stopPropagation();
      void drop(this.view, detail).catch((error: unknown) => console.error('[DocumentEditor] drop failed:', error));
    };

    private readonly onMove = (event: PointerEvent) => {
      this.pointer = { x: event.clientX, y: event.clientY };
      this.place();
    };

    private follow(payload: DragPayload | null): void {
      if (dropsHere(payload)) {
        if (this.view.dom.getAttribute('data-drop-target') === 'insert') return;
        this.view.dom.setAttribute('data-drop-target', 'insert');
        window.addEventListener('pointermove', this.onMove);
        this.frame = requestAnimationFrame(this.tick);
        return;
      }
      this.end();
    }

    private inside(): boolean {
      if (this.pointer === null) return false;
      const rect = this.view.scrollDOM.getBoundingClientRect();
      return this.pointer.x >= rect.left && this.pointer.x <= rect.right && this.pointer.y >= rect.top && this.pointer.y <= rect.bottom;
    }

    private place(): void {
      const current = this.view.state.field(dropCaretField, false) ?? null;
      let next: number | null = null;
      if (this.pointer !== null && this.inside()) {
        next = dropPosition(this.view, this.pointer.x, this.pointer.y);
        const payload = useSourceDragStore.getState().payload;
        const own = payload === null ? null : editorDragOriginOf(payload);
        if (own !== null && own.view === this.view && next >= own.from && next <= own.to) next = null;
      }
      if (next !== current) this.view.dispatch({ effects: setDropCaret.of(next) });
    }

    // Near the top or bottom edge the view scrolls, faster the deeper the pointer is in the band.
    private readonly tick = () => {
      this.frame = null;
      if (this.view.dom.getAttribute('data-drop-target') !== 'insert') return;
      if (this.pointer !== null && this.inside()) {
        const rect = this.view.scrollDOM.getBoundingClientRect();
        const fromTop = this.pointer.y - rect.top;
        const fromBottom = rect.bottom - this.pointer.y;
        let step = 0;
        if (fromTop < EDGE_BAND_PX) step = -EDGE_STEP_PX * ((EDGE_BAND_PX - fromTop) / EDGE_BAND_PX);
        else if (fromBottom < EDGE_BAND_PX) step = EDGE_STEP_PX * ((EDGE_BAND_PX - fromBottom) / EDGE_BAND_PX);
        if (step !== 0) {
          this.view.scrollDOM.scrollTop += step;
          this.place();
        }
      }
      this.frame = requestAnimationFrame(this.tick);
    };

    private end(): void {
      window.removeEventListener('pointermove', this.onMove);
      if (this.frame !== null) cancelAnimationFrame(this.frame);
      this.frame = null;
      this.pointer = null;
      this.view.dom.removeAttribute('data-drop-target');
      if ((this.view.state.field(dropCaretField, false) ?? null) !== null) queueMicrotask(() => this.view.dom.isConnected && this.view.dispatch({ effects: setDropCaret.of(null) }));
    }

    destroy(): void {
      this.stopStore();
      this.end();
      this.view.dom.removeEventListener(SOURCE_DROP_EVENT, this.onDrop);
    }
  },
);

/** The drop caret, edge scrolling and drop handling of dragged sources (Markdown documents). */
export function sourceDrops(): Extension {
  return [
    dropCaretField,
    dropTracker,
    EditorView.baseTheme({
      '.cm-section-drop-caret': {
        display: 'inline-block',
        width: '2px',
        height: '1.2em',
        marginRight: '-2px',
        verticalAlign: 'text-bottom',
        background: 'var(--color-accent, #3b82f6)',
        pointerEvents: 'none',
      },
    }),
  ];
}
