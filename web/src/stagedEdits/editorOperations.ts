// What the editor does with staged edits: shows a set's pending edits as decorations (struck-through
// old text, the new text as an inline widget after it), applies accepted edits in one transaction,
// and applies mutations at once where there is nothing to review (an empty document).

import { StateEffect, StateField, type Extension, type Range } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import { resolveMutations } from './resolveMutations';
import type { Mutation, ResolvedEdit, TextChange } from './types';

class InsertedTextWidget extends WidgetType {
  constructor(
    readonly editId: string,
    readonly text: string,
  ) {
    super();
  }

  override eq(other: InsertedTextWidget): boolean {
    return other.editId === this.editId && other.text === this.text;
  }

  override toDOM(): HTMLElement {
    const span = document.createElement('span');
    span.className = 'cm-staged-insert';
    span.dataset.editId = this.editId;
    span.textContent = this.text;
    return span;
  }

  override ignoreEvent(): boolean {
    return false;
  }
}

const deletedMark = Decoration.mark({ class: 'cm-staged-delete' });

const showEdits = StateEffect.define<readonly ResolvedEdit[]>();

/** The decorations of pending edits that lie inside the text; the rest are not drawn. */
export function stagedEditDecorations(edits: readonly ResolvedEdit[], length: number): DecorationSet {
  const ranges: Range<Decoration>[] = [];
  for (const edit of edits) {
    if (edit.status !== 'pending' || edit.from < 0 || edit.from > edit.to || edit.to > length) continue;
    if (edit.from < edit.to) ranges.push(deletedMark.range(edit.from, edit.to));
    if (edit.newText !== '') ranges.push(Decoration.widget({ widget: new InsertedTextWidget(edit.id, edit.newText), side: 1 }).range(edit.to));
  }
  return Decoration.set(ranges, true);
}

const stagedEditsField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update: (decorations, tr) => {
    let next = decorations.map(tr.changes);
    for (const effect of tr.effects) if (effect.is(showEdits)) next = stagedEditDecorations(effect.value, tr.state.doc.length);
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const stagedEditsTheme = EditorView.baseTheme({
  '.cm-staged-delete': {
    textDecoration: 'line-through',
    borderRadius: '2px',
    padding: '1px 2px',
    background: 'var(--color-diff-delete-bg)',
    color: 'var(--color-diff-delete-text)',
  },
  '.cm-staged-insert': {
    display: 'inline',
    padding: '1px 4px',
    borderRadius: '2px',
    borderLeft: '2px solid var(--color-diff-insert-border)',
    whiteSpace: 'pre-wrap',
    fontWeight: '500',
    background: 'var(--color-diff-insert-bg)',
    color: 'var(--color-diff-insert-text)',
  },
});

/** The decoration field and its look; part of the editor's extensions. */
export function stagedEditsDisplay(): Extension {
  return [stagedEditsField, stagedEditsTheme];
}

/** Scrolls a position to the vertical centre. */
export function scrollToCentre(view: EditorView, pos: number): void {
  view.dispatch({ effects: EditorView.scrollIntoView(Math.min(Math.max(0, pos), view.state.doc.length), { y: 'center' }) });
}

/** Shows the edits as decorations; with `scrollToFirst` the first pending one is scrolled to the centre. */
export function setStagedEdits(view: EditorView, edits: readonly ResolvedEdit[], scrollToFirst: boolean): void {
  if (view.state.field(stagedEditsField, false) === undefined) return;
  view.dispatch({ effects: showEdits.of(edits) });
  const first = edits.find((edit) => edit.status === 'pending');
  if (scrollToFirst && first !== undefined) scrollToCentre(view, first.from);
}

export function clearStagedEdits(view: EditorView): void {
  if (view.state.field(stagedEditsField, false) === undefined) return;
  view.dispatch({ effects: showEdits.of([]) });
}

/** Applies changes of the current text in one transaction, sorted by position. */
export function applyEditsToView(view: EditorView, edits: readonly Pick<TextChange, 'from' | 'to' | 'newText'>[]): void {
  if (edits.length === 0) return;
  const changes = [...edits].sort((a, b) => a.from - b.from).map((edit) => ({ from: edit.from, to: edit.to, insert: edit.newText }));
  view.dispatch({ changes, userEvent: 'input.staged', scrollIntoView: false });
}

/** Resolves mutations against the editor's text and applies them at once, without review. */
export function applyMutations(view: EditorView, mutations: readonly Mutation[]): void {
  applyEditsToView(view, resolveMutations(view.state.doc.toString(), mutations));
}
