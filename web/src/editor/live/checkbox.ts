// Task boxes drawn as check boxes: the widget and the change a click on it makes.

import type { ChangeSpec, EditorState } from '@codemirror/state';
import { EditorView, WidgetType } from '@codemirror/view';
import { parseListLine } from '../markdown/listLine';

/** The change that toggles the box starting at `from`, or null when no box is there. */
export function checkboxToggleChange(state: EditorState, from: number): ChangeSpec | null {
  const box = state.sliceDoc(from, from + 3);
  if (!/^\[[ xX]\]$/.test(box)) return null;
  const checked = box !== '[ ]';
  const line = state.doc.lineAt(from);
  const parsed = parseListLine(line.text);
  if (parsed !== null && parsed.suffix !== '' && line.from + parsed.prefixLength - 4 === from) {
    const newBox = checked ? '[ ]' : '[x]';
    return { from: line.from, to: line.to, insert: `${parsed.indentText}${parsed.marker} ${newBox} ${parsed.content.trimStart()}` };
  }
  return { from: from + 1, to: from + 2, insert: checked ? ' ' : 'x' };
}

export class CheckboxWidget extends WidgetType {
  constructor(
    readonly checked: boolean,
    readonly from: number,
  ) {
    super();
  }

  override eq(other: CheckboxWidget): boolean {
    return other.checked === this.checked && other.from === this.from;
  }

  toDOM(view: EditorView): HTMLElement {
    const input = document.createElement('input');
    input.type = 'checkbox';
    input.className = 'cm-md-checkbox';
    input.checked = this.checked;
    input.tabIndex = -1;
    input.setAttribute('aria-label', this.checked ? 'Completed task' : 'Incomplete task');
    input.addEventListener('mousedown', (event) => {
      event.preventDefault();
      event.stopPropagation();
      const change = checkboxToggleChange(view.state, view.posAtDOM(input));
      if (change !== null) view.dispatch({ changes: change, userEvent: 'input' });
    });
    input.addEventListener('click', (event) => {
      event.preventDefault();
      event.stopPropagation();
    });
    return input;
  }

  override ignoreEvent(): boolean {
    return true;
  }
}

export class BulletWidget extends WidgetType {
  constructor(readonly glyph: string) {
    super();
  }

  override eq(other: BulletWidget): boolean {
    return other.glyph === this.glyph;
  }

  toDOM(): HTMLElement {
    const span = document.createElement('span');
    span.className = 'cm-md-bullet cm-md-list-marker';
    span.textContent = this.glyph;
    span.setAttribute('aria-hidden', 'true');
    return span;
  }
}
