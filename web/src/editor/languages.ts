// The language list of the editor: CodeMirror's language descriptions, loaded on demand. The same
// list serves fenced code in Markdown and the plain code editor of other text files.

import { LanguageDescription, type LanguageSupport } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { lastSegment } from '../files/fileKinds';

export const LANGUAGE_LIST: readonly LanguageDescription[] = languages;

/** The language of a file by its name, or null. */
export function languageForFile(path: string): LanguageDescription | null {
  return LanguageDescription.matchFilename(languages, lastSegment(path));
}

/** Loads the language of `path`; a failure is logged and the file opens without highlighting. */
export async function loadLanguageFor(path: string): Promise<LanguageSupport | null> {
  const description = languageForFile(path);
  if (description === null) return null;
  try {
    return await description.load();
  } catch (error) {
    console.warn(`[languages] Failed to load language "${description.name}":`, error);
    return null;
  }
}
