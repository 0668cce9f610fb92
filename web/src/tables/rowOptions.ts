// The "⋮" button beside the focused cell's row: it opens the table's menu (the operations of the
// insert menu) at the cell, through the opener the insert menu provides.

import type { EditorView } from '@codemirror/view';
import { hasCustomWidths, resetColumnWidths } from './tableCommands';
import { tableMenuOpener } from './tableMenuFacet';

/** Shows the button beside the row of the focused cell, or removes it (no cell focused, or read-only). */
export function showRowOptions(view: EditorView, wrapper: HTMLElement, cellElement: HTMLElement | null): void {
  let button = wrapper.querySelector<HTMLButtonElement>(':scope > .cm-table-row-options');
  if (cellElement === null || view.state.readOnly) {
    button?.remove();
    return;
  }
  if (button === null) {
    button = document.createElement('button');
    button.type = 'button';
    button.className = 'cm-table-row-options';
    button.textContent = '⋮';
    button.setAttribute('aria-label', 'Table options');
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      const target = wrapper.querySelector<HTMLElement>('.cm-table-cell-active') ?? null;
      const pos = view.state.selection.main.head;
      view.state.facet(tableMenuOpener)?.(view, {
        pos,
        getAnchorRect: target === null ? undefined : () => target.getBoundingClientRect(),
        resetColumnWidths: hasCustomWidths(view, pos) ? () => resetColumnWidths(view, pos) : undefined,
      });
    });
    wrapper.appendChild(button);
  }
  const row = cellElement.closest('tr');
  const box = wrapper.getBoundingClientRect();
  const rowBox = row?.getBoundingClientRect();
  button.style.top = `${(rowBox?.top ?? box.top) - box.top + ((rowBox?.height ?? 24) - 20) / 2}px`;
}
