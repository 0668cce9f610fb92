// Turning a list of mutations into changes of the starting text. Each mutation is found in the text
// as the mutations before it left it; the applied changes are composed into one change of the
// starting text, whose changed ranges (touching or overlapping changes merged) are the edits.

import { ChangeSet } from '@codemirror/state';
import type { Mutation, TextChange } from './types';

/**
 * The offset of the first match of `needle` in `text`, or -1. The match ignores case only when
 * lower-casing keeps the length of both strings, so that offsets in the lower-cased text are offsets
 * in the text (a dotted capital I, for one, grows when lower-cased).
 */
export function findFirst(text: string, needle: string): number {
  const lowerText = text.toLowerCase();
  const lowerNeedle = needle.toLowerCase();
  if (lowerText.length === text.length && lowerNeedle.length === needle.length) return lowerText.indexOf(lowerNeedle);
  return text.indexOf(needle);
}

interface Change {
  readonly from: number;
  readonly to: number;
  readonly insert: string;
}

/** The change one mutation makes to `text`, or null when its anchor text is not found. */
export function mutationChange(text: string, mutation: Mutation): Change | null {
  switch (mutation.type) {
    case 'replace':
    case 'delete': {
      if (mutation.find === '') return null;
      const at = findFirst(text, mutation.find);
      if (at < 0) return null;
      return { from: at, to: at + mutation.find.length, insert: mutation.type === 'replace' ? mutation.replace : '' };
    }
    case 'insert': {
      if (mutation.after === '') return { from: 0, to: 0, insert: mutation.content };
      const at = findFirst(text, mutation.after);
      if (at < 0) return null;
      const end = at + mutation.after.length;
      return { from: end, to: end, insert: mutation.content };
    }
    case 'insert_before': {
      const at = mutation.before === '' ? 0 : findFirst(text, mutation.before);
      if (at < 0) return null;
      const lineStart = at === 0 ? 0 : text.lastIndexOf('\n', at - 1) + 1;
      return { from: lineStart, to: lineStart, insert: mutation.content };
    }
    case 'append':
      return { from: text.length, to: text.length, insert: mutation.content };
    default:
      return null;
  }
}

/** The changes of `text` the mutations make, in order of position; changes that leave the text as it was are left out. */
export function resolveMutations(text: string, mutations: readonly Mutation[]): TextChange[] {
  let current = text;
  let composed = ChangeSet.empty(text.length);
  for (const mutation of mutations) {
    const change = mutationChange(current, mutation);
    if (change === null || (change.from === change.to && change.insert === '')) continue;
    const step = ChangeSet.of(change, current.length);
    composed = composed.compose(step);
    current = current.slice(0, change.from) + change.insert + current.slice(change.to);
  }
  const changes: TextChange[] = [];
  composed.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    const oldText = text.slice(fromA, toA);
    const newText = inserted.toString();
    if (oldText !== newText) changes.push({ from: fromA, to: toA, oldText, newText });
  });
  return changes;
}
