// The editor's right-click menu on the text: the word under the pointer is selected unless the
// click is inside the selection, then Cut, Copy, Paste and Select all, followed by the editor's
// own sections (AI actions, Ostrels, the search panel).

import { selectAll } from '@codemirror/commands';
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { writeClipboardText } from '../../chat/api';
import { clipboardHasText } from '../../ipc/chatHistory';
import { readClipboardText } from '../../ipc/shell';
import { type EditorMenuItem, type EditorMenuSection, editorMenuSectionsFor } from '../../selectionToolbar/api';
import { openEditorContextMenu, type ContextMenuItem, type ContextMenuSection } from '../../editor/contextMenu/contextMenuStore';

/** Whether the clipboard holds text; a failed question counts as yes. */
export async function clipboardOffersText(ask: () => Promise<boolean> = clipboardHasText): Promise<boolean> {
  try {
    return (await ask()) !== false;
  } catch {
    return true;
  }
}

function toItem(item: EditorMenuItem): ContextMenuItem {
  return {
    key: item.key,
    label: item.label,
    icon: item.icon,
    disabled: item.disabled,
    danger: false,
    ...(item.onSelect !== undefined ? { run: item.onSelect } : {}),
    ...(item.submenu !== undefined ? { children: item.submenu.map(toItem) } : {}),
  };
}

export function fromEditorSections(sections: readonly EditorMenuSection[]): ContextMenuSection[] {
  return sections.map((section) => ({ key: section.id, items: section.items.map(toItem) }));
}

/** The clipboard section for a selection state. */
export function clipboardSection(view: EditorView, hasText: boolean): ContextMenuSection {
  const { from, to } = view.state.selection.main;
  const selected = from !== to;
  const readOnly = view.state.readOnly;
  const copy = () => void writeClipboardText(view.state.sliceDoc(view.state.selection.main.from, view.state.selection.main.to)).catch(() => undefined);
  return {
    key: 'clipboard',
    items: [
      {
        key: 'cut',
        label: 'Cut',
        icon: 'eraser',
        disabled: !selected || readOnly,
        danger: false,
        run: () => {
          copy();
          view.dispatch(view.state.replaceSelection(''), { userEvent: 'delete.cut' });
        },
      },
      { key: 'copy', label: 'Copy', icon: 'clipboard-check', disabled: !selected, danger: false, run: copy },
      {
        key: 'paste',
        label: 'Paste',
        icon: 'clipboard-list',
        disabled: readOnly || !hasText,
        danger: false,
        run: () => {
          void readClipboardText()
            .then((text) => {
              if (text !== '') view.dispatch(view.state.replaceSelection(text), { userEvent: 'input.paste', scrollIntoView: true });
              view.focus();
            })
            .catch((error: unknown) => console.warn('[EditorContextMenu] paste failed:', error));
        },
      },
      { key: 'select-all', label: 'Select all', icon: 'list-checks', disabled: false, danger: false, run: () => void (selectAll(view), view.focus()) },
    ],
  };
}

const OUTSIDE = '.cm-table-wrapper, .cm-panels, .cm-gutters, input, textarea, select, button';

/** Opens the text's right-click menu; answers false where it does not apply. */
export function openProseMenu(view: EditorView, event: MouseEvent): boolean {
  const target = event.target instanceof Element ? event.target : null;
  if (target === null || target.closest(OUTSIDE) !== null) return false;
  event.preventDefault();
  const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
  const { main } = view.state.selection;
  if (pos !== null && !(pos >= main.from && pos <= main.to && !main.empty)) {
    const word = view.state.wordAt(pos);
    view.dispatch({ selection: word === null ? EditorSelection.cursor(pos) : EditorSelection.range(word.from, word.to) });
  }
  const x = event.clientX;
  const y = event.clientY;
  void clipboardOffersText().then((hasText) => {
    const sections = [clipboardSection(view, hasText), ...fromEditorSections(editorMenuSectionsFor(view))];
    openEditorContextMenu({ view, x, y, context: 'prose', sections });
  });
  return true;
}

/** Listens for right-clicks on the editor; the answer stops listening. */
export function listenForProseMenu(view: EditorView): () => void {
  const onContextMenu = (event: MouseEvent) => {
    if (!event.defaultPrevented) openProseMenu(view, event);
  };
  view.dom.addEventListener('contextmenu', onContextMenu);
  return () => view.dom.removeEventListener('contextmenu', onContextMenu);
}
