// Anchoring markers in a document of 1 MB: resolving a few hundred quoted targets, most of them only
// approximately present, beside an exact search for the same number of quotes; and moving hundreds
// of markers through one keystroke, beside the same keystroke with no markers. Run with
// `cd web && npm run bench:markers`. Nothing is asserted: the numbers are read side by side.

import { ChangeSet, Text } from '@codemirror/state';
import { bench, describe } from 'vitest';
import { createResolutionContext } from '../../web/src/markers/anchoring/normalize';
import { resolveTarget } from '../../web/src/markers/anchoring/resolveTarget';
import { createMarkersStore } from '../../web/src/markers/markersStore';
import type { MarkerInput } from '../../web/src/markers/types';

const TARGETS = 300;
const MARKERS = 300;

function documentOfSize(bytes: number): string {
  let seed = 11;
  const random = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
  const words = ['agreement', 'party', 'notice', 'term', 'payment', 'shall', 'within', 'days', 'written', 'consent', 'liability', 'clause', 'the', 'of', 'and', 'to'];
  const parts: string[] = [];
  let length = 0;
  for (let section = 1; length < bytes; section += 1) {
    let paragraph = `## Section ${section}\n\n`;
    for (let word = 0; word < 120; word += 1) paragraph += `${words[Math.floor(random() * words.length)]}${word % 17 === 16 ? '.' : ''} `;
    parts.push(`${paragraph}\n\n`);
    length += paragraph.length + 2;
  }
  return parts.join('');
}

const text = documentOfSize(1_000_000);

/** Quotes of 40 to 120 characters from the text; every fifth exact, the others with a few typos. */
const quotes = Array.from({ length: TARGETS }, (_, index) => {
  const start = Math.floor(((index + 0.5) / TARGETS) * (text.length - 200));
  const quote = text.slice(start, start + 40 + (index % 80));
  if (index % 5 === 0) return quote;
  const chars = [...quote];
  for (let typo = 0; typo < 1 + (index % 3); typo += 1) chars[(typo * 13 + 5) % chars.length] = '#';
  return chars.join('');
});
const exactQuotes = quotes.map((_, index) => {
  const start = Math.floor(((index + 0.5) / TARGETS) * (text.length - 200));
  return text.slice(start, start + 40 + (index % 80)).toLowerCase();
});

describe(`resolving ${TARGETS} targets in 1 MB`, () => {
  bench('anchoring (most fuzzy)', () => {
    const context = createResolutionContext(text);
    for (const quote of quotes) resolveTarget({ type: 'pattern', text: quote }, text, { allowFuzzy: true, context });
  });
  bench('floor: exact search of the same quotes', () => {
    const lower = text.toLowerCase();
    for (const quote of exactQuotes) lower.indexOf(quote);
  });
});

function storeWithMarkers(count: number) {
  const store = createMarkersStore({ storage: null, target: null });
  const markers: MarkerInput[] = Array.from({ length: count }, (_, index) => {
    const from = Math.floor(((index + 0.5) / count) * (text.length - 100));
    return { id: `m${index}`, documentId: 'doc', source: { type: 'user' }, semantics: 'annotation', target: { type: 'pattern', text: text.slice(from, from + 30) }, color: 'c', comment: '', resolvedRange: { from, to: from + 30 } };
  });
  store.getState().addMarkers(markers);
  return store;
}

describe(`one keystroke near the top of 1 MB`, () => {
  const doc = Text.of(text.split('\n'));
  const keystroke = (store: ReturnType<typeof createMarkersStore>) => {
    const changes = ChangeSet.of([{ from: 100, insert: 'x' }], doc.length);
    const newText = changes.apply(doc).toString();
    store.getState().mapThroughChanges('doc', (pos, assoc) => changes.mapPos(pos, assoc), newText, 100);
  };
  const withMarkers = storeWithMarkers(MARKERS);
  const without = storeWithMarkers(0);
  bench(`${MARKERS} markers`, () => keystroke(withMarkers));
  bench('floor: the same edit with no markers', () => keystroke(without));
});
