// Formatting keys of Markdown documents: Mod-b bold, Mod-i italic, Mod-e inline code, and Mod-Shift-k
// which asks the editor's host to open the link dialog for the selection. Where formatting is not
// allowed the key is consumed without effect. These keys go ahead of the standard bindings of the
// same keys.

import { Prec, type Extension } from '@codemirror/state';
import { keymap, type Command } from '@codemirror/view';
import { FORMATS, formattingAllowed, toggleFormat, type InlineFormat } from './formatting';

export const OPEN_LINK_DIALOG_EVENT = 'ostrel-editor:open-link-dialog';

function formatCommand(format: InlineFormat): Command {
  return (view) => {
    if (!formattingAllowed(view.state)) return true;
    const spec = toggleFormat(view.state, format);
    if (spec === null) return false;
    view.dispatch(spec);
    return true;
  };
}

const openLinkDialog: Command = (view) => {
  const range = view.state.selection.main;
  if (range.empty) return false;
  if (!formattingAllowed(view.state)) return true;
  const detail = { text: view.state.sliceDoc(range.from, range.to), from: range.from, to: range.to };
  view.dom.dispatchEvent(new CustomEvent(OPEN_LINK_DIALOG_EVENT, { bubbles: true, detail }));
  return true;
};

export function formattingKeys(): Extension {
  return Prec.highest(
    keymap.of([
      { key: 'Mod-b', run: formatCommand(FORMATS.bold) },
      { key: 'Mod-i', run: formatCommand(FORMATS.italic) },
      { key: 'Mod-e', run: formatCommand(FORMATS.code) },
      { key: 'Mod-Shift-k', run: openLinkDialog },
    ]),
  );
}
