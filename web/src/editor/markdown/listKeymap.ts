// The list keys of Markdown documents: Enter continues a list or task line, Tab and Shift-Tab nest
// and un-nest an item, Mod-Shift-l cycles the numbering style of a list.

import { Prec, type EditorState, type Extension, type TransactionSpec } from '@codemirror/state';
import { keymap, type Command } from '@codemirror/view';
import { cycleNumbering, listEnter, listIndent, listOutdent, taskLineEnter } from './listCommands';

/** A key command from a state function that answers a transaction or null. */
export function commandFrom(build: (state: EditorState) => TransactionSpec | null): Command {
  return (view) => {
    const spec = build(view.state);
    if (spec === null) return false;
    view.dispatch(spec);
    return true;
  };
}

/** Tab, Shift-Tab, Enter and Mod-Shift-l on list lines (raised precedence). */
export function listKeys(): Extension {
  return Prec.high(
    keymap.of([
      { key: 'Enter', run: commandFrom(listEnter) },
      { key: 'Tab', run: commandFrom(listIndent) },
      { key: 'Shift-Tab', run: commandFrom(listOutdent) },
      { key: 'Mod-Shift-l', run: commandFrom(cycleNumbering) },
    ]),
  );
}

/** Enter on a standalone task line (raised precedence). */
export function taskLineKeys(): Extension {
  return Prec.high(keymap.of([{ key: 'Enter', run: commandFrom(taskLineEnter) }]));
}
