import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdownLanguage } from '../extensions';
import { FORMATS, formattingAllowed, toggleFormat, type InlineFormat } from './formatting';

/** A state from text with "⟨" and "⟩" around the selection. */
function stateOf(marked: string): EditorState {
  const from = marked.indexOf('⟨');
  const to = marked.indexOf('⟩') - 1;
  const doc = marked.replace('⟨', '').replace('⟩', '');
  const state = EditorState.create({ doc, selection: EditorSelection.range(from, to), extensions: [markdownLanguage()] });
  ensureSyntaxTree(state, doc.length, 1000);
  // The parse finished after the state was made: a transaction takes the whole tree into it.
  return state.update({}).state;
}

function apply(marked: string, format: InlineFormat = FORMATS.bold): string | null {
  const state = stateOf(marked);
  const spec = toggleFormat(state, format);
  if (spec === null) return null;
  const next = state.update(spec).state;
  const { from, to } = next.selection.main;
  const text = next.doc.toString();
  return `${text.slice(0, from)}⟨${text.slice(from, to)}⟩${text.slice(to)}`;
}

describe('formatting toggles', () => {
  it.each([
    ['wraps a word', 'a ⟨word⟩ b', 'a **⟨word⟩** b'],
    ['removes bold around the selection', 'a **⟨word⟩** b', 'a ⟨word⟩ b'],
    ['removes markers inside the selection', 'a ⟨**word**⟩ b', 'a ⟨word⟩ b'],
    ['leaves line breaks at the ends out', '⟨\nword\n⟩', '\n**⟨word⟩**\n'],
  ])('%s', (_name, before, after) => expect(apply(before)).toBe(after));

  it('uses each format’s own markers', () => {
    expect(apply('⟨x⟩', FORMATS.italic)).toBe('_⟨x⟩_');
    expect(apply('⟨x⟩', FORMATS.strike)).toBe('~~⟨x⟩~~');
    expect(apply('⟨x⟩', FORMATS.code)).toBe('`⟨x⟩`');
  });

  it('does nothing with an empty selection or only line breaks', () => {
    expect(apply('a ⟨⟩b')).toBeNull();
    expect(apply('a⟨\n⟩b')).toBeNull();
  });

  it('is not allowed inside a fenced code block, but is for inline code and empty selections', () => {
    expect(formattingAllowed(stateOf('```\n⟨code⟩\n```'))).toBe(false);
    expect(formattingAllowed(stateOf('text `⟨code⟩` more'))).toBe(true);
    expect(formattingAllowed(stateOf('```\n⟨⟩code\n```'))).toBe(true);
  });
});
