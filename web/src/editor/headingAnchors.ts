// The heading-anchor rule shared by the editor, links, outlines and the manual: a heading's title
// and the anchor (slug) it is reached by, unique within a document.

/** A heading's title: the text after the "#" run without a closing "#" sequence or emphasis characters. */
export function headingTitle(lineText: string): string {
  const withoutRun = lineText.replace(/^\s{0,3}#+/, '');
  const withoutClosing = withoutRun.replace(/\s+#+\s*$/, '');
  return withoutClosing.replace(/\*\*|__|~~|[*_`]/g, '').trim();
}

/** The slug of a title: letters, numbers, "-" and "_" in lower case, each space one "-". */
export function headingSlug(title: string): string {
  let slug = '';
  for (const char of title.normalize('NFC').toLowerCase()) {
    if (/\s/u.test(char)) slug += '-';
    else if (/[\p{L}\p{N}_-]/u.test(char)) slug += char;
  }
  slug = slug.replace(/^-+|-+$/g, '');
  return slug === '' ? 'section' : slug;
}

/** The anchors of titles in document order: a repeated slug gets "-1", "-2", … passing over taken ones. */
export function assignAnchors(titles: readonly string[]): string[] {
  const taken = new Set<string>();
  const counters = new Map<string, number>();
  return titles.map((title) => {
    const slug = headingSlug(title);
    if (!taken.has(slug)) {
      taken.add(slug);
      return slug;
    }
    let count = counters.get(slug) ?? 0;
    let anchor: string;
    do {
      count += 1;
      anchor = `${slug}-${count}`;
    } while (taken.has(anchor));
    counters.set(slug, count);
    taken.add(anchor);
    return anchor;
  });
}
