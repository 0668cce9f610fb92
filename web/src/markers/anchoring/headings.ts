// The headings of a document text outside fenced code, with their anchors by the one heading-anchor
// rule of the editor, and the section a position falls in.

import { assignAnchors, headingSlug, headingTitle } from '../../editor/headingAnchors';

export interface HeadingEntry {
  readonly offset: number;
  readonly title: string;
  readonly anchor: string;
}

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const HEADING = /^ {0,3}(#{1,6})[ \t]+(.*)$/;

export function headingsOf(docText: string): HeadingEntry[] {
  const found: { offset: number; title: string }[] = [];
  let fence: string | null = null;
  let start = 0;
  while (start <= docText.length) {
    const newline = docText.indexOf('\n', start);
    const end = newline === -1 ? docText.length : newline;
    const line = docText.slice(start, end).replace(/\r$/, '');
    const fenceMatch = FENCE.exec(line);
    if (fenceMatch !== null) {
      const char = (fenceMatch[1] as string)[0] as string;
      if (fence === null) fence = char;
      else if (fence === char) fence = null;
    } else if (fence === null && HEADING.test(line)) {
      found.push({ offset: start, title: headingTitle(line) });
    }
    if (newline === -1) break;
    start = newline + 1;
  }
  const anchors = assignAnchors(found.map((heading) => heading.title));
  return found.map((heading, index) => ({ ...heading, anchor: anchors[index] ?? 'section' }));
}

/** The title and anchor of the last heading at or before `position`. */
export function sectionAt(headings: readonly HeadingEntry[], position: number): { title: string; anchor: string } | null {
  let found: HeadingEntry | null = null;
  for (const heading of headings) {
    if (heading.offset > position) break;
    found = heading;
  }
  return found === null ? null : { title: found.title, anchor: found.anchor };
}

export const slugify = headingSlug;

/** The anchor of `title` given the anchors already taken in the document, which it joins. */
export function uniqueAnchor(title: string, usedSlugs: Set<string>): string {
  const slug = headingSlug(title);
  let anchor = slug;
  for (let count = 1; usedSlugs.has(anchor); count += 1) anchor = `${slug}-${count}`;
  usedSlugs.add(anchor);
  return anchor;
}
