// Code cards of a Markdown document: the card-or-source decorations, the keys in and around blocks,
// their look, the token style sheet and the redraw when the colour scheme changes.

import type { Extension } from '@codemirror/state';
import { ViewPlugin, type EditorView } from '@codemirror/view';
import { currentColorScheme, useThemeStore } from '../../theme/colorScheme';
import { installCodeBlockTokenStyles } from '../../editor/theme/highlightStyle';
import { codeCardsField, colorSchemeChangedEffect } from './cardDecorations';
import { codeBlockKeys } from './codeBlockKeys';
import { codeCardTheme } from './codeCardTheme';
import { keyboardSelectionField } from '../../editor/codeCards/selectionFlag';
import { fencedBlocksField } from '../../editor/codeCards/blocksField';

const schemeWatcher = ViewPlugin.fromClass(
  class {
    private readonly stop: () => void;

    constructor(view: EditorView) {
      installCodeBlockTokenStyles(view.dom.ownerDocument);
      let scheme = currentColorScheme();
      this.stop = useThemeStore.subscribe(() => {
        const next = currentColorScheme();
        if (next === scheme) return;
        scheme = next;
        queueMicrotask(() => {
          if (view.dom.isConnected) view.dispatch({ effects: colorSchemeChangedEffect.of(null) });
        });
      });
    }

    destroy() {
      this.stop();
    }
  },
);

export function codeCards(): Extension {
  return [keyboardSelectionField, fencedBlocksField, codeCardsField, codeBlockKeys(), codeCardTheme, schemeWatcher];
}

export { openSourceEffect } from '../../editor/codeCards/selectionFlag';
