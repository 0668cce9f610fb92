import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { insertSpec, moveSpec } from './sourceDrop';

const applied = (doc: string, spec: ReturnType<typeof insertSpec> | null) => {
  const state = EditorState.create({ doc });
  if (spec === null) return null;
  const next = state.update(spec).state;
  return { text: next.doc.toString(), from: next.selection.main.from, to: next.selection.main.to };
};

describe('dropping a source into the editor', () => {
  const doc = 'alpha beta gamma\n\nsecond line\n';
  it.each([
    ['a word moved forward', 6, 11, 16, 'alpha gammabeta \n\nsecond line\n'],
    ['a word moved to the start', 11, 16, 0, 'gammaalpha beta \n\nsecond line\n'],
  ])('%s lands at the drop position', (_name, from, to, pos, text) => {
    const result = applied(doc, moveSpec(EditorState.create({ doc }), from, to, pos));
    expect(result?.text).toBe(text);
  });

  it.each([
    ['inside the selection', 2, 10, 5],
    ['at its start', 2, 10, 2],
    ['at its end', 2, 10, 10],
  ])('a drop %s moves nothing', (_name, from, to, pos) => {
    expect(moveSpec(EditorState.create({ doc }), from, to, pos)).toBeNull();
  });

  it('moves a selection that spans lines as a block', () => {
    const text = 'one\ntwo\n\nthree';
    const state = EditorState.create({ doc: text });
    const spec = moveSpec(state, 0, 7, text.length);
    const result = applied(text, spec);
    expect(result?.text).toBe('\n\nthree\n\none\ntwo');
    expect(result?.from).toBe(result?.text.length);
    expect(state.update(spec!).isUserEvent('move.drag')).toBe(true);
  });

  it('inserts a section as a block and selects it', () => {
    const result = applied('# Title\nBody text.', insertSpec(EditorState.create({ doc: '# Title\nBody text.' }), 18, '## Terms\n\nRent.', true));
    expect(result?.text).toBe('# Title\nBody text.\n\n## Terms\n\nRent.');
    expect(result?.text.slice(result.from, result.to)).toBe('## Terms\n\nRent.');
  });

  it('inserts a line of another selection in place and selects it', () => {
    const result = applied('Hello world', insertSpec(EditorState.create({ doc: 'Hello world' }), 6, 'dear ', false));
    expect(result).toEqual({ text: 'Hello dear world', from: 6, to: 11 });
  });
});
