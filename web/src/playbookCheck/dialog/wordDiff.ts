// The word diff of an old and a new plain text: the common words at both ends are kept, the old
// middle is shown struck out and the new middle inserted.

export interface WordDiff {
  readonly before: string;
  readonly removed: string;
  readonly added: string;
  readonly after: string;
}

/** Words with their following spaces; a leading run of white space is a word of its own. */
export function splitWords(text: string): string[] {
  return text.match(/^\s+|\S+\s*/gu) ?? [];
}

export function wordDiff(oldText: string, newText: string): WordDiff {
  const a = splitWords(oldText);
  const b = splitWords(newText);
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start += 1;
  let end = 0;
  while (end < a.length - start && end < b.length - start && a[a.length - 1 - end] === b[b.length - 1 - end]) end += 1;
  return {
    before: a.slice(0, start).join(''),
    removed: a.slice(start, a.length - end).join(''),
    added: b.slice(start, b.length - end).join(''),
    after: a.slice(a.length - end).join(''),
  };
}
