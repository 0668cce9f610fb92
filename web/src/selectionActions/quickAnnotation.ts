// Turning the selection into an annotation with the highlight button, or taking it away again: the
// same text at the same occurrence (ignoring case) toggles.

import { type MarkersStore, markersStore, type MarkerInput } from '../markers/api';

export const NO_SELECTION_TEXT = 'No selection';
export const NO_DOCUMENT_TEXT = 'No document ID';
export const WHITESPACE_ONLY_TEXT = 'Selection contains only whitespace';

const ID_ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyz';

/** The selection's occurrence: case-insensitive matches that start before it, plus 1; none when the text there differs. */
export function occurrenceOf(docText: string, selected: string, from: number): number | undefined {
  if (docText.slice(from, from + selected.length) !== selected || selected === '') return undefined;
  const lowerText = docText.toLowerCase();
  const lowerNeedle = selected.toLowerCase();
  // Offsets of the lower-cased text are the text's only when lower-casing keeps the length.
  const text = lowerText.length === docText.length && lowerNeedle.length === selected.length ? lowerText : docText;
  const needle = text === lowerText ? lowerNeedle : selected;
  let count = 0;
  for (let at = text.indexOf(needle); at !== -1 && at < from; at = text.indexOf(needle, at + 1)) count += 1;
  return count + 1;
}

export interface QuickSelection {
  readonly text: string;
  readonly from: number;
  readonly to: number;
}

/**
 * Adds a quick annotation of the selection in `color`, or removes the document's annotations of the
 * same text and occurrence. Answers the error text, or null when it did one of them.
 */
export function toggleQuickAnnotation(
  documentId: string | null,
  selection: QuickSelection | null,
  docText: string,
  color: string,
  store: MarkersStore = markersStore,
  now: () => number = Date.now,
  random: () => number = Math.random,
): string | null {
  if (selection === null || selection.from === selection.to) return NO_SELECTION_TEXT;
  if (documentId === null || documentId === '') return NO_DOCUMENT_TEXT;
  if (selection.text.trim() === '') return WHITESPACE_ONLY_TEXT;
  const occurrence = occurrenceOf(docText, selection.text, selection.from);
  const same = store
    .getState()
    .getAnnotations(documentId)
    .filter((marker) => marker.target.type === 'pattern' && marker.target.text.toLowerCase() === selection.text.toLowerCase() && (marker.target.occurrence ?? 1) === (occurrence ?? 1));
  if (same.length > 0) {
    store.getState().removeMarkers(same.map((marker) => marker.id));
    return null;
  }
  let suffix = '';
  for (let index = 0; index < 6; index += 1) suffix += ID_ALPHABET[Math.floor(random() * ID_ALPHABET.length) % ID_ALPHABET.length];
  const marker: MarkerInput = {
    id: `quick-ann-${now()}-${suffix}`,
    documentId,
    source: { type: 'user' },
    semantics: 'annotation',
    target: { type: 'pattern', text: selection.text, ...(occurrence !== undefined ? { occurrence } : {}) },
    color,
    comment: '',
  };
  store.getState().addMarkers([marker], docText);
  return null;
}
