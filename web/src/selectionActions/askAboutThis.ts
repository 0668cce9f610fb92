// "Ask about this": the selected text, trimmed and in double quotation marks, appended to the chat input.

import { insertIntoOmnibox } from '../chat/api';

/** Quotes the selection into the chat input; answers whether there was text to quote. */
export function askAboutSelection(selected: string): boolean {
  const text = selected.trim();
  if (text === '') return false;
  insertIntoOmnibox(`"${text}"`);
  return true;
}
