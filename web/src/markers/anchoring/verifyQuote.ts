// Checking that a quote of playbook evidence stands in the document. A quote may leave text out with
// an ellipsis; its pieces must then each be long enough to mean something and appear in order.

import { occurrenceAt, patternPlaces } from './resolveTarget';
import type { ResolutionContext } from './normalize';

export interface VerifiedQuote {
  readonly text: string;
  readonly occurrence: number;
  readonly from: number;
  readonly to: number;
}

const ELLIPSIS = /\.\.\.|…/;
const MIN_PIECE_CODE_POINTS = 15;

export function verifyQuote(quote: string, context: ResolutionContext): VerifiedQuote | null {
  if (context.text === '') return null;
  const hadEllipsis = ELLIPSIS.test(quote);
  const pieces = quote
    .split(ELLIPSIS)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
  if (pieces.length === 0) return null;
  if (hadEllipsis && pieces.some((piece) => [...piece].length < MIN_PIECE_CODE_POINTS)) return null;
  let previousEnd = 0;
  let longest: { from: number; to: number } | null = null;
  for (const piece of pieces) {
    let found: { from: number; to: number } | null = null;
    for (const place of patternPlaces(piece, context)) {
      if (place.from >= previousEnd) {
        found = place;
        break;
      }
    }
    if (found === null) return null;
    if (longest === null || found.to - found.from > longest.to - longest.from) longest = found;
    previousEnd = found.to;
  }
  if (longest === null) return null;
  const text = context.text.slice(longest.from, longest.to);
  return { text, occurrence: occurrenceAt(text, context, longest.from), from: longest.from, to: longest.to };
}
