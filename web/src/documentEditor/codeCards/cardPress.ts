// Presses on a card. On code: a press puts the caret at the character pressed (which opens the
// source); a drag selects code while the card stays, and the source opens with that selection on
// release. On a diagram: a press parks the caret after the block, a double press opens its source.

import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import type { CodeBlock } from '../../editor/codeCards/blockData';
import { isOverCode, offsetAtPoint } from '../../editor/codeCards/codeText';
import { openSourceEffect } from '../../editor/codeCards/selectionFlag';

/** `area` is the code's whole box (padding included); `code` holds its text; `block` gives the block where it now is. */
export function attachCodePress(view: EditorView, area: HTMLElement, code: HTMLElement, block: () => CodeBlock): void {
  const at = (event: MouseEvent) => block().codeFrom + offsetAtPoint(code, event.clientX, event.clientY);
  area.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || view.state.readOnly) return;
    event.preventDefault();
    view.focus();
    const anchor = at(event);
    let head = anchor;
    let moved = false;
    const onMove = (move: MouseEvent) => {
      const next = isOverCode(area, move.clientX, move.clientY) ? at(move) : view.posAtCoords({ x: move.clientX, y: move.clientY }, false);
      if (next === head) return;
      head = next;
      moved = head !== anchor;
      view.dispatch({ selection: EditorSelection.range(anchor, head), userEvent: 'select.pointer' });
    };
    const onUp = () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
      if (moved) view.dispatch({ effects: openSourceEffect.of(null), scrollIntoView: true });
      else view.dispatch({ selection: EditorSelection.cursor(anchor), userEvent: 'select.pointer', scrollIntoView: true });
    };
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
  });
}

/** Where a single press on a diagram parks the caret: just after the block, else just before it. */
export function afterBlock(docLength: number, block: CodeBlock): number {
  return block.to + 1 <= docLength ? block.to + 1 : Math.max(0, block.from - 1);
}

export function attachDiagramPress(view: EditorView, card: HTMLElement, current: () => CodeBlock): void {
  card.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    if ((event.target as Element).closest('.cm-codeblock-copy') !== null) return;
    event.preventDefault();
    if (view.state.readOnly) return;
    const block = current();
    const doc = view.state.doc;
    const firstLine = doc.lineAt(block.from).number;
    const caret = event.detail >= 2 && firstLine < doc.lines ? doc.line(firstLine + 1).from : afterBlock(doc.length, block);
    view.focus();
    view.dispatch({ selection: EditorSelection.cursor(caret), userEvent: 'select.pointer', scrollIntoView: true });
  });
}
