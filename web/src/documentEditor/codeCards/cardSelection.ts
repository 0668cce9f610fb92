// A code card tells the selection layer where a selected range of its code lies on screen and which
// text position is under a point, so a selection into a card is drawn over its characters.

import { registerSelectionWidget } from '../../selectionLayer/api';
import type { CodeBlock } from '../../editor/codeCards/blockData';
import { isOverCode, offsetAtPoint, rectsOfOffsets } from '../../editor/codeCards/codeText';

/** How far a card reaches past the text column on both sides, in px. */
export const CARD_BLEED = 12;

export function registerCodeSelection(card: HTMLElement, code: HTMLElement, block: CodeBlock): () => void {
  const codeTo = block.codeFrom + block.code.length;
  return registerSelectionWidget(card, {
    bleed: CARD_BLEED,
    rectsForRange: (from, to) => {
      const start = Math.max(from, block.codeFrom);
      const end = Math.min(to, codeTo);
      return rectsOfOffsets(code, start - block.codeFrom, end - block.codeFrom);
    },
    posAtPoint: (x, y) => (isOverCode(code, x, y) ? block.codeFrom + offsetAtPoint(code, x, y) : null),
  });
}
