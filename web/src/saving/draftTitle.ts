// The title a draft's front matter gets when it is first saved as a file: the title the user gave the
// draft, else the document's first heading, else the chosen file's name; and the file name the save
// dialog proposes for it, from the same title.

import { isTitleSet, UNTITLED } from '../stores/virtualDocumentsStore';
import { headingTitle } from '../editor/headingAnchors';
import { titleFromFileName } from '../files/pathHelpers';

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const ATX_HEADING = /^ {0,3}#{1,6}(?:[ \t]|$)/;

/** The title of the text's first ATX heading outside fenced code, when it has one with a title. */
export function firstHeadingTitle(text: string): string | null {
  let fence: string | null = null;
  for (const line of text.split(/\r?\n/)) {
    const opening = FENCE.exec(line);
    if (fence !== null) {
      if (opening !== null && opening[1]![0] === fence[0] && opening[1]!.length >= fence.length && line.trim() === opening[1]) fence = null;
      continue;
    }
    if (opening !== null) {
      fence = opening[1]!;
      continue;
    }
    if (!ATX_HEADING.test(line)) continue;
    const title = headingTitle(line);
    if (title !== '') return title;
  }
  return null;
}

export function savedDraftTitle(draftTitle: string, text: string, fileName: string): string {
  if (isTitleSet(draftTitle)) return draftTitle.trim();
  return firstHeadingTitle(text) ?? (titleFromFileName(fileName) || 'Untitled');
}

/**
 * The file name proposed for a draft's first save: its title, else its first heading, else
 * "Untitled", with the draft's extension. A "/" would name a folder and a NUL no file: each becomes "-".
 */
export function proposedDraftFileName(draftTitle: string, text: string, extension: string): string {
  const title = isTitleSet(draftTitle) ? draftTitle.trim() : (firstHeadingTitle(text) ?? UNTITLED);
  return `${title.replace(/[/\0]/g, '-')}${extension}`;
}
