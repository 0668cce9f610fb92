// The keyboard-selection flag: while it is set, any selection inside a code block (not only a caret)
// shows the block's source. The open-the-source effect sets it (a drag across a card's code, the insert
// menu after a chart); otherwise each new selection sets it when made with the keyboard.

import { StateEffect, StateField } from '@codemirror/state';

export const openSourceEffect = StateEffect.define<null>();

export const keyboardSelectionField = StateField.define<boolean>({
  create: () => false,
  update(value, tr) {
    if (tr.effects.some((effect) => effect.is(openSourceEffect))) return true;
    if (tr.selection === undefined) return value;
    return tr.isUserEvent('select') && !tr.isUserEvent('select.pointer');
  },
});
