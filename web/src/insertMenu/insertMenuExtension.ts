// The insert menu's part of a Markdown editor: the "/" trigger, the "+" button, and the table's menu
// that a grid's "⋮" button opens.

import type { Extension } from '@codemirror/state';
import { attributesWhilePopupOpen } from '../popups/popupField';
import { tableMenuOpener } from '../tables/api';
import { closeInsertMenu, INSERT_MENU_POPUP, insertMenuFor, openInsertMenu, setInsertMenuQuery } from './insertMenuStore';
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
    tableMenuOpener.of((view, { pos, getAnchorRect, resetColumnWidths }) => openInsertMenu(view, { pos, slashFrom: null, source: 'plus', tableContext: true, getAnchorRect, resetColumnWidths })),
    insertPlus,
    insertPlusTheme,
    // The caret stays drawn where the menu will insert, though the focus is in the menu.
    attributesWhilePopupOpen(INSERT_MENU_POPUP, { class: 'cm-insert-menu-open' }),
  ];
}
