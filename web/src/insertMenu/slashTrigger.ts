// The "/" trigger: a "/" typed at the start of a line or after white space (outside code blocks,
// tables and calculation lines) opens the insert menu; the text after it is the menu's query. The
// trigger ends when the selection is not empty, the caret leaves the slash's line or goes before
// it, or the query holds white space. While it lasts, the arrows, Enter and Escape go to the menu.

import { Prec, StateEffect, StateField, type EditorState, type Extension } from '@codemirror/state';
import { EditorView, keymap, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { isInCodeBlock } from '../editor/markdown/codeBlocks';
import { isCalculationLineAt } from '../calculations/api';
import { hasUnescapedPipe, tableAt } from '../tables/api';

export const INSERT_MENU_NAV_EVENT = 'insert-menu-nav';

/** Ends the trigger (the menu inserted something or closed). */
export const endSlashTrigger = StateEffect.define<null>();

/** Whether the trigger at `slash` ends for this caret and query. */
export function slashEnds(slash: number, head: number, empty: boolean, line: { from: number; to: number }, query: string): boolean {
  return !empty || head <= slash || head < line.from || head > line.to || /\s/.test(query);
}

/** The trigger's slash position, or null. */
export const slashTriggerField = StateField.define<number | null>({
  create: () => null,
  update(slash, tr) {
    if (tr.effects.some((effect) => effect.is(endSlashTrigger))) return null;
    if (slash !== null) {
      const mapped = tr.changes.mapPos(slash, 1);
      if (tr.state.sliceDoc(mapped, mapped + 1) !== '/') return null;
      const { main } = tr.state.selection;
      const line = tr.state.doc.lineAt(mapped);
      return slashEnds(mapped, main.head, main.empty, line, tr.state.sliceDoc(mapped + 1, Math.max(mapped + 1, main.head))) ? null : mapped;
    }
    if (!tr.isUserEvent('input.type') || tr.state.readOnly) return null;
    let typed: number | null = null;
    let count = 0;
    tr.changes.iterChanges((_fromA, _toA, fromB, _toB, inserted) => {
      count += 1;
      if (inserted.toString() === '/') typed = fromB;
    });
    const at = typed as number | null;
    if (count !== 1 || at === null || !slashAllowed(tr.state, at)) return null;
    return at;
  },
});

/** A "/" at `pos` may open the menu: at a line start or after white space, not in code, a table or a calculation line. */
export function slashAllowed(state: EditorState, pos: number): boolean {
  const line = state.doc.lineAt(pos);
  const before = state.sliceDoc(pos - 1, pos);
  if (pos !== line.from && !/\s/.test(before)) return false;
  if (isInCodeBlock(state, pos) || isCalculationLineAt(state, pos)) return false;
  return !(tableAt(state, pos) !== null && hasUnescapedPipe(line.text));
}

export interface SlashCallbacks {
  readonly onOpen: (view: EditorView, slashFrom: number) => void;
  readonly onQueryChange: (view: EditorView, query: string) => void;
  readonly onDismiss: (view: EditorView) => void;
}

function forward(key: string) {
  return (view: EditorView): boolean => {
    if (view.state.field(slashTriggerField, false) == null) return false;
    view.dom.dispatchEvent(new CustomEvent(INSERT_MENU_NAV_EVENT, { detail: key }));
    if (key === 'Escape') view.dispatch({ effects: endSlashTrigger.of(null) });
    return true;
  };
}

export function slashTrigger(callbacks: SlashCallbacks): Extension {
  const reporter = ViewPlugin.fromClass(
    class {
      update(update: ViewUpdate) {
        const before = update.startState.field(slashTriggerField, false) ?? null;
        const after = update.state.field(slashTriggerField, false) ?? null;
        if (before === after && after === null) return;
        const view = update.view;
        // The menu's own changes wait until this update is over.
        queueMicrotask(() => {
          if (!view.dom.isConnected) return;
          if (after === null) {
            if (before !== null) callbacks.onDismiss(view);
            return;
          }
          if (before === null) callbacks.onOpen(view, after);
          const head = view.state.selection.main.head;
          callbacks.onQueryChange(view, view.state.sliceDoc(after + 1, Math.max(after + 1, head)));
        });
      }
    },
  );
  return [
    slashTriggerField,
    reporter,
    Prec.highest(keymap.of(['ArrowUp', 'ArrowDown', 'Enter', 'Escape'].map((key) => ({ key, run: forward(key) })))),
  ];
}

/** The trigger's slash position now, or null. */
export function activeSlash(state: EditorState): number | null {
  return state.field(slashTriggerField, false) ?? null;
}
