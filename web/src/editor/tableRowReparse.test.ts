import { beforeAll, describe, expect, it } from 'vitest';
import { ensureSyntaxTree, type LanguageSupport } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { NodeProp, TreeFragment, type Input, type Tree } from '@lezer/common';
import { markdownLanguage } from './extensions';
import { LANGUAGE_LIST } from './languages';
import { reparsedRowTree } from './tableRowReparse';

const language = markdownLanguage() as LanguageSupport;
const parser = language.language.parser;

function rows(count: number): string {
  let text = '';
  for (let row = 1; row <= count; row += 1) text += `| item ${row} | ${row * 3} | **note** \`${row}\` |\n`;
  return text;
}

// A large table (several buffers and balancing nodes), a small one (one buffer), tables in a quote and
// a list, fenced code with a nested language on either side.
const DOCUMENT = [
  '# Tables\n\n```js\nlet a = 1;\n```\n',
  `| Item | Amount | Note |\n|---|---:|---|\n${rows(400)}`,
  '\nText after.\n\n| a | b |\n|---|---|\n| 1 | x |\n| 2 | y |\n',
  '\n> | q | r |\n> |---|---|\n> | in | quote |\n',
  '\n| t | u |\n|---|---|\n| <i> | tag |\n',
  '\n- item\n\n  | l | m |\n  |---|---|\n  | in | list |\n',
  '\n```ts\nconst b: number = 2;\n```\n\nThe end.\n',
].join('');

function inputOf(text: string): Input {
  return { length: text.length, lineChunks: false, chunk: (from) => text.slice(from), read: (from, to) => text.slice(from, to) };
}

/** Every node's name and range, in document order, with the trees of nested languages in brackets. */
function shape(tree: Tree): string {
  const parts: string[] = [];
  tree.iterate({
    enter: (node) => {
      parts.push(`${node.name}:${node.from}-${node.to}`);
      const mounted = node.tree?.prop(NodeProp.mounted);
      if (mounted) parts.push(`[${shape(mounted.tree)}]`);
    },
  });
  return parts.join(' ');
}

function fullTree(text: string): Tree {
  const state = EditorState.create({ doc: text, extensions: [language] });
  return ensureSyntaxTree(state, text.length, 1e9)!;
}

/** One change: `insert` in place of [from, to). */
interface Edit {
  readonly from: number;
  readonly to: number;
  readonly insert: string;
}

/** The change at the `occurrence`-th `needle` (offset `shift` into it), replacing `remove` characters with `insert`. */
function changeAt(text: string, needle: string, shift: number, remove: number, insert: string, occurrence = 0): Edit {
  let at = -1;
  for (let index = 0; index <= occurrence; index += 1) at = text.indexOf(needle, at + 1);
  if (at < 0) throw new Error(`no ${needle}`);
  const from = at + shift;
  return { from, to: from + remove, insert };
}

const ROW_EDITS: readonly [string, Edit][] = [
  ['a letter in a cell of the large table', changeAt(DOCUMENT, '| item 100 |', 8, 0, 'x')],
  ['a letter at the end of a row', changeAt(DOCUMENT, '`200` |', 7, 0, 'x')],
  ['a letter in the last row of the large table', changeAt(DOCUMENT, '| item 400 |', 3, 0, 'y')],
  ['a deleted character', changeAt(DOCUMENT, '| item 37 |', 7, 1, '')],
  ['a new pipe, so a new cell', changeAt(DOCUMENT, '| item 5 |', 6, 0, '|')],
  ['emphasis typed into a cell', changeAt(DOCUMENT, '| item 9 |', 2, 0, '*a* ~~b~~ ')],
  ['an escaped pipe', changeAt(DOCUMENT, '| item 12 |', 2, 0, '\\|')],
  ['a cell emptied', changeAt(DOCUMENT, '| item 44 |', 2, 7, '')],
  ['a cell of the small table', changeAt(DOCUMENT, '| 1 | x |', 2, 0, 'z')],
  ['a cell of the table in a quote', changeAt(DOCUMENT, '| in | quote |', 3, 0, 's')],
  ['a cell of the table in a list', changeAt(DOCUMENT, '| in | list |', 3, 0, 's')],
  // The tag's nested parse made its row a node of its own in the old tree.
  ['the opening of a tag deleted', changeAt(DOCUMENT, '<i>', 0, 1, '')],
];

const OTHER_EDITS: readonly [string, Edit][] = [
  ['a line break inside a row', changeAt(DOCUMENT, '| item 3 |', 4, 0, '\n')],
  ['an edit in the header', changeAt(DOCUMENT, '| Item |', 3, 0, 'x')],
  ['an edit in the delimiter row', changeAt(DOCUMENT, '|---:|', 2, 0, '-')],
  ['an edit before the leading pipe', changeAt(DOCUMENT, '| item 7 |', 0, 0, 'x')],
  ['the leading pipe deleted', changeAt(DOCUMENT, '| item 7 |', 0, 1, '')],
  ['an edit across two rows', changeAt(DOCUMENT, ' |\n| item 8 |', 1, 4, '')],
  ['a tag typed into a cell', changeAt(DOCUMENT, '| item 11 |', 2, 0, '<b>')],
  ['an edit in a paragraph', changeAt(DOCUMENT, 'Text after.', 4, 0, 'x')],
  // The unchanged text before the edit is too short for the editor to keep it as a fragment.
  ['an edit in the first row of a table at the top', changeAt(DOCUMENT, '| item 1 |', 8, 0, 'x')],
];

/** The fragments of `tree` (of a parse that stopped before the end when `partial`) once `change` is made. */
function fragmentsAfter(tree: Tree, change: Edit, partial = false) {
  return TreeFragment.applyChanges(TreeFragment.addTree(tree, [], partial), [
    { fromA: change.from, toA: change.to, fromB: change.from, toB: change.from + change.insert.length },
  ]);
}

const apply = (text: string, change: Edit) => text.slice(0, change.from) + change.insert + text.slice(change.to);

/** The row re-parse of the whole of `text` from `fragments`. */
const reparse = (text: string, fragments: readonly TreeFragment[]) => reparsedRowTree(parser, inputOf(text), fragments, [{ from: 0, to: text.length }]);

describe('re-parsing one table row', () => {
  // Fenced code gets its nested parse once its language is loaded.
  beforeAll(async () => {
    await Promise.all(LANGUAGE_LIST.filter((description) => description.name === 'JavaScript' || description.name === 'TypeScript').map((description) => description.load()));
  });
  let before: Tree;
  beforeAll(() => {
    before = fullTree(DOCUMENT);
  });

  it.each(ROW_EDITS)('%s gives the tree of a full parse', (_, change) => {
    const after = apply(DOCUMENT, change);
    const tree = reparse(after, fragmentsAfter(before, change));
    expect(tree).not.toBeNull();
    expect(shape(tree!)).toBe(shape(fullTree(after)));
  });

  it.each(OTHER_EDITS)('%s is left to the full parse', (_, change) => {
    const after = apply(DOCUMENT, change);
    expect(reparse(after, fragmentsAfter(before, change))).toBeNull();
  });

  describe('in a tree whose parse stopped before the end', () => {
    const stoppedAt = (text: string, at: number, fragments: readonly TreeFragment[] = []): Tree => {
      const parse = parser.startParse(text, fragments);
      if (at < text.length) parse.stopAt(at);
      for (;;) {
        const tree = parse.advance();
        if (tree !== null) return tree;
      }
    };
    const change = changeAt(DOCUMENT, '| item 100 |', 8, 0, 'xy');
    const after = apply(DOCUMENT, change);

    // Stopped right after the large table, and inside the last code block, whose nested parse stopped
    // there too: the parse that goes on must take that nested parse up where it stopped.
    it.each([
      ['after the table', DOCUMENT.indexOf('Text after.')],
      ['inside a later code block', DOCUMENT.indexOf(': number')],
    ])('stopped %s, it takes the row, and the parse goes on from it to the full tree', (_, stop) => {
      const tree = reparse(after, fragmentsAfter(stoppedAt(DOCUMENT, stop), change, true));
      expect(tree).not.toBeNull();
      expect(shape(tree!)).toBe(shape(stoppedAt(after, stop + 2)));
      expect(shape(stoppedAt(after, after.length, TreeFragment.addTree(tree!, [], true)))).toBe(shape(fullTree(after)));
    });

    it('stopped inside the table, it is left to the full parse', () => {
      const stopped = stoppedAt(DOCUMENT, DOCUMENT.indexOf('| item 300 |'));
      expect(reparse(after, fragmentsAfter(stopped, change, true))).toBeNull();
    });
  });

  it('keeps the editor tree equal to a full parse over a run of keystrokes and deletions in several rows', () => {
    let state = EditorState.create({ doc: DOCUMENT, extensions: [language] });
    ensureSyntaxTree(state, state.doc.length, 1e9);
    // Each edit goes right after its needle, which stays in place.
    const needles = ['| item 20 |', '| item 399 |', '| 2 |', '> | in |'];
    for (let step = 0; step < 40; step += 1) {
      const text = state.doc.toString();
      const needle = needles[step % needles.length]!;
      const change = step % 5 === 4 ? changeAt(text, needle, needle.length, 1, '') : changeAt(text, needle, needle.length, 0, step % 7 === 0 ? '*' : 'k');
      state = state.update({ changes: change }).state;
      const tree = ensureSyntaxTree(state, state.doc.length, 1e9)!;
      expect(shape(tree), `after step ${step}`).toBe(shape(fullTree(state.doc.toString())));
    }
  });
});
