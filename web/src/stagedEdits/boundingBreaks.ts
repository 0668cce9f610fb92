// A selection taken by whole lines (a triple-click takes the paragraph with its line break) is
// replaced by text that a model wrote without those breaks. Put back, the replacement keeps the
// line breaks that bounded the selection, so the next heading does not join the paragraph.

const leadingBreaks = (text: string): string => /^(?:\r?\n)*/.exec(text)?.[0] ?? '';
const trailingBreaks = (text: string): string => /(?:\r?\n)*$/.exec(text)?.[0] ?? '';

/** `replacement`, given the line breaks at the start and end of `selected` that it lacks. */
export function keepBoundingBreaks(selected: string, replacement: string): string {
  if (replacement === '' || selected.trim() === '') return replacement;
  const before = leadingBreaks(selected);
  const after = trailingBreaks(selected);
  const hasBefore = leadingBreaks(replacement);
  const hasAfter = trailingBreaks(replacement);
  const body = replacement.slice(hasBefore.length, replacement.length - hasAfter.length);
  return (hasBefore.length >= before.length ? hasBefore : before) + body + (hasAfter.length >= after.length ? hasAfter : after);
}
