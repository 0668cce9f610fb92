// The insert menu's part of a Markdown editor: the "/" trigger and the "+" button.

import type { Extension } from '@codemirror/state';
import { closeInsertMenu, insertMenuFor, openInsertMenu, setInsertMenuQuery } from './insertMenuStore';
import { insertPlus, insertPlusTheme } from './insertPlus';
import { slashTrigger } from './slashTrigger';

export function insertMenu(): Extension {
  return [
    slashTrigger({
      onOpen: (view, slashFrom) => openInsertMenu(view, { pos: slashFrom, slashFrom, source: 'slash', tableContext: false }),
      onQueryChange: (view, query) => setInsertMenuQuery(view, query),
      onDismiss: (view) => {
        // The menu stays while one of its steps is in use (the trigger ends when the focus moves into it).
        if (insertMenuFor(view)?.step === 'root') closeInsertMenu(view, false);
      },
    }),
    insertPlus,
    insertPlusTheme,
  ];
}
