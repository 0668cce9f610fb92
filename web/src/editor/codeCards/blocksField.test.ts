import { describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState, type ChangeSpec } from '@codemirror/state';
import { markdownLanguage } from '../extensions';
import { editedWithClockStill } from '../testing';
import { fencedBlocks } from './blockData';
import { diagramModeOf, fencedBlocksField } from './blocksField';

const DOC = ['# Title', '', '```js', 'const a = 1;', '```', '', 'Between.', '', '- item', '  ```py', '  x = 2', '  ```', '', '```mermaid', 'pie', '```', '', 'End.'].join('\n');

function stateOf(doc: string): EditorState {
  const state = EditorState.create({ doc, extensions: [markdownLanguage(), fencedBlocksField] });
  ensureSyntaxTree(state, doc.length, 5000);
  return state.update({}).state;
}

/** The state after the changes, its tree parsed to the end (as the parser does in the background). */
function edited(state: EditorState, changes: ChangeSpec): EditorState {
  const next = editedWithClockStill(state, changes);
  ensureSyntaxTree(next, next.doc.length, 5000);
  return next.update({}).state;
}

const fresh = (state: EditorState) => fencedBlocks(state, diagramModeOf(state));
const at = (text: string) => DOC.indexOf(text);

describe('the fenced blocks kept through edits', () => {
  it.each<[string, ChangeSpec]>([
    ['typing in prose above every block', { from: at('Between.'), insert: 'More ' }],
    ['typing at the top', { from: 0, insert: 'Intro\n\n' }],
    ['typing inside a block', { from: at('const a'), insert: 'let b = 0;\n' }],
    ['typing on a closing fence line', { from: at('```\n\nBetween') + 3, insert: 'x' }],
    ['removing a closing fence, so that the block runs on', { from: at('```\n\nBetween'), to: at('```\n\nBetween') + 4 }],
    ['opening a fence in prose, which takes the fences after it', { from: at('Between.'), insert: '```\n' }],
    ['removing an opening fence', { from: at('```mermaid'), to: at('```mermaid') + 11 }],
    ['typing in a block inside a list', { from: at('x = 2'), insert: 'y = 3\n  ' }],
    ['removing the list marker before a nested block', { from: at('- item'), to: at('- item') + 2 }],
    ['deleting across two blocks', { from: at('const a'), to: at('pie') }],
    ['typing at the end', { from: DOC.length, insert: '\n```sh\nls' }],
  ])('reads the same blocks as a full reading after %s', (_name, changes) => {
    const next = edited(stateOf(DOC), changes);
    expect(next.field(fencedBlocksField)).toEqual(fresh(next));
  });

  it('keeps the same list while typing outside every block leaves them where they are', () => {
    const state = stateOf(DOC);
    const next = edited(state, { from: DOC.length, insert: ' More.' });
    expect(next.field(fencedBlocksField)).toBe(state.field(fencedBlocksField));
  });

  it('moves the blocks below an edit and keeps those above it as they were', () => {
    const state = stateOf(DOC);
    const next = edited(state, { from: at('Between.'), insert: 'More ' });
    const [first, ...rest] = next.field(fencedBlocksField);
    expect(first).toBe(state.field(fencedBlocksField)[0]);
    expect(rest.map((block) => block.from)).toEqual(state.field(fencedBlocksField).slice(1).map((block) => block.from + 5));
  });

  it('follows a long document typed at its top while the parser catches up', () => {
    let doc = '';
    for (let n = 0; n < 400; n += 1) doc += `## Part ${n}\n\nSome words ${n}.\n\n\`\`\`txt\nline ${n}\n\`\`\`\n\n| a | b |\n|---|---|\n| ${n} | x |\n\n`;
    let state = stateOf(doc);
    // Each edit gets only the tree the editor parses at once; the rest arrives in later transactions.
    for (const insert of ['```\n', 'x', '\n', '```', 'y']) {
      state = state.update({ changes: { from: 20, insert } }).state;
      ensureSyntaxTree(state, state.doc.length, 5000);
      state = state.update({}).state;
      expect(state.field(fencedBlocksField)).toEqual(fresh(state));
    }
  });
});
