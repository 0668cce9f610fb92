// The right-click menu of a grid: copy and cut, then the table operations and the reset of the
// column widths.

import type { EditorView } from '@codemirror/view';
import { writeClipboardText } from '../chat/api';
import { openEditorContextMenu, type ContextMenuItem, type ContextMenuSection } from '../editor/contextMenu/contextMenuStore';
import { editableCell, entryOf, focusTarget, mirrorSelection, renderedOffset, renderedSelection, setRenderedSelection } from './cellCaret';
import { copyText } from './cellCopy';
import { deleteInCell } from './cellInput';
import { applyTableOperation, hasCustomWidths, resetColumnWidths } from './tableCommands';
import { TABLE_OPERATIONS } from './tableOperations';

export function cellMenu(view: EditorView, wrapper: HTMLElement, event: MouseEvent): void {
  const cell = editableCell(view, event.target);
  const entry = entryOf(view, wrapper);
  if (entry === null) return;
  event.preventDefault();
  if (cell !== null) {
    const selection = renderedSelection(cell.text);
    const inside = selection !== null && selection.from !== selection.to && (document.getSelection()?.containsNode(event.target as Node, true) ?? false);
    if (!inside) {
      focusTarget(cell.element).focus({ preventScroll: true });
      const point = document.caretPositionFromPoint?.(event.clientX, event.clientY);
      if (point !== null && point !== undefined && cell.text.contains(point.offsetNode)) {
        const at = renderedOffset(cell.text, point.offsetNode, point.offset);
        setRenderedSelection(cell.text, at, at);
      }
      mirrorSelection(view, wrapper);
    }
  }
  const hasSelection = cell !== null && (renderedSelection(cell.text)?.from ?? 0) !== (renderedSelection(cell.text)?.to ?? 0);
  const pos = view.state.selection.main.head;
  const sections: ContextMenuSection[] = [
    {
      key: 'clipboard',
      items: [
        { key: 'copy', label: 'Copy', icon: 'clipboard-check', disabled: false, danger: false, run: () => void writeClipboardText(copyText(view, cell, entry.data)).catch(() => undefined) },
        {
          key: 'cut',
          label: 'Cut',
          icon: 'eraser',
          disabled: !hasSelection || view.state.readOnly,
          danger: false,
          run: () => {
            if (cell === null) return;
            void writeClipboardText(document.getSelection()?.toString() ?? '').catch(() => undefined);
            deleteInCell(view, cell, 'range');
          },
        },
      ],
    },
  ];
  if (!view.state.readOnly) {
    const items: ContextMenuItem[] = TABLE_OPERATIONS.map((entry) => ({ key: entry.key, label: entry.label, icon: entry.icon, disabled: false, danger: entry.danger, run: () => void applyTableOperation(view, pos, entry.op) }));
    if (hasCustomWidths(view, pos)) items.push({ key: 'reset-widths', label: 'Reset column widths', icon: 'table', disabled: false, danger: false, run: () => void resetColumnWidths(view, pos) });
    sections.push({ key: 'table', items });
  }
  openEditorContextMenu({ view, x: event.clientX, y: event.clientY, context: 'cell', sections });
}
