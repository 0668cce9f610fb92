// "ostrel:omnibox-insert": any part of the page appends a text to the omnibox.

export const OMNIBOX_INSERT_EVENT = 'ostrel:omnibox-insert';

export function insertIntoOmnibox(text: string): void {
  window.dispatchEvent(new CustomEvent(OMNIBOX_INSERT_EVENT, { detail: { text } }));
}

/** The omnibox's text with `insert` appended: trimmed, one blank apart; blank inserts change nothing. */
export function withInsertedText(current: string, insert: string): string {
  const text = insert.trim();
  if (text === '') return current;
  return current === '' ? text : `${current} ${text}`;
}
