// A code card tells the selection layer where a selected range of its code lies on screen and which
// text position is under a point, so a selection into a card is drawn over its characters.

import { registerSelectionWidget } from '../../selectionLayer/api';
import type { CodeBlock } from '../../editor/codeCards/blockData';
import { isOverCode, offsetAtPoint, rectsOfOffsets } from '../../editor/codeCards/codeText';

/** How far a card reaches past the text column on both sides, in px. */
export const CARD_BLEED = 12;

/** `current` gives the block where the card now stands. */
export function registerCodeSelection(card: HTMLElement, code: HTMLElement, current: () => CodeBlock): () => void {
  return registerSelectionWidget(card, {
    bleed: CARD_BLEED,
    rectsForRange: (from, to) => {
      const block = current();
      const start = Math.max(from, block.codeFrom);
      const end = Math.min(to, block.codeFrom + block.code.length);
      return rectsOfOffsets(code, start - block.codeFrom, end - block.codeFrom);
    },
    posAtPoint: (x, y) => (isOverCode(code, x, y) ? current().codeFrom + offsetAtPoint(code, x, y) : null),
  });
}
