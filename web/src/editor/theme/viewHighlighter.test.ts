import { beforeAll, describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState, type ChangeSpec } from '@codemirror/state';
import type { Tree } from '@lezer/common';
import { classHighlighter, highlightTree } from '@lezer/highlight';
import { markdownLanguage } from '../extensions';
import { LANGUAGE_LIST } from '../languages';
import { treeWindow } from './viewHighlighter';

// A note long enough for balancing nodes at its top, with headings, lists, quotes, tables, inline
// marks and fenced code in a nested language.
function note(sections: number): string {
  let text = '---\ntitle: Note\n---\n# Note\n\n';
  for (let n = 1; n <= sections; n += 1) {
    text += `## Section ${n}\n\nA paragraph with **bold**, *italic*, \`code\` and a [link](https://example.org/${n}).\n\n`;
    text += `- first\n- second\n  - nested\n\n> quoted ${n}\n\n| a | b |\n|---|---|\n| ${n} | x |\n\n`;
    if (n % 40 === 0) text += '```js\nconst value = 1 + 2;\n```\n\n';
  }
  return text;
}

/** The highlighted spans of from..to, as "from-to:classes". */
function spans(tree: Tree, from: number, to: number): string[] {
  const out: string[] = [];
  highlightTree(tree, classHighlighter, (start, end, classes) => out.push(`${start}-${end}:${classes}`), from, to);
  return out;
}

const parsed = (state: EditorState) => ensureSyntaxTree(state, state.doc.length, 1e9)!;

// Each edit is applied to the state the one before left, so that the trees are the editor's own
// incremental ones (reused blocks, new balancing), not only fresh parses.
const EDITS: readonly [string, (length: number) => ChangeSpec][] = [
  ['nothing changed', () => []],
  ['a character typed at the end', (length) => ({ from: length, insert: 'x' })],
  ['a word typed in the middle', (length) => ({ from: Math.floor(length / 2), insert: ' word ' })],
  ['a heading inserted near the start', () => ({ from: 40, insert: '\n## Inserted\n\n' })],
  ['a table row added', (length) => ({ from: Math.floor(length / 3), insert: '\n| 9 | z |\n' })],
  ['a fence opened and left open', (length) => ({ from: Math.floor((length * 3) / 4), insert: '\n```\n' })],
  ['a block deleted', (length) => ({ from: Math.floor(length / 5), to: Math.floor(length / 5) + 300 })],
];

describe('the highlighting of a window of the tree', () => {
  beforeAll(async () => {
    await Promise.all(LANGUAGE_LIST.filter((description) => description.name === 'JavaScript').map((description) => description.load()));
  });

  it('gives the spans of the whole tree in every range, after each edit of a list', () => {
    let state = EditorState.create({ doc: note(400), extensions: [markdownLanguage()] });
    for (const [label, edit] of EDITS) {
      state = state.update({ changes: edit(state.doc.length) }).state;
      const tree = parsed(state);
      const length = state.doc.length;
      const ranges = [
        [0, 200],
        [length - 300, length],
        [Math.floor(length / 2) - 150, Math.floor(length / 2) + 150],
        [Math.floor((length * 3) / 4) - 100, Math.floor((length * 3) / 4) + 400],
        [1234, 1235],
        [0, length],
      ];
      for (const [from, to] of ranges) expect(spans(treeWindow(tree, from!, to!), from!, to!), `${label}, ${from}-${to}`).toEqual(spans(tree, from!, to!));
    }
    // The window keeps only the blocks of its range: far fewer children than the note's blocks.
    const window = treeWindow(parsed(state), state.doc.length - 300, state.doc.length);
    expect(window.children.length).toBeLessThan(40);
  });
});
