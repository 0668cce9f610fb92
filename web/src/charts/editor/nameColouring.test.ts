import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { calculations, nameColourFacet } from '../../calculations/api';
import { editorDocumentId } from '../../editor/documentIdFacet';
import { markdownLanguage } from '../../editor/extensions';
import { stepHue } from '../palette';
import { variableColour } from '../variableHue';
import { charts } from './charts';
import { documentSeedOf } from './chartsField';

const DOC = ['$rent = 1200', '$food = 300', '', '```mermaid', 'pie', '  "Food" : $food', '  "Rent" : $rent', '```', ''].join('\n');

function stateOf(doc: string): EditorState {
  const state = EditorState.create({ doc, extensions: [markdownLanguage(), calculations(), charts(), editorDocumentId.of(() => 'doc_0a1b2c3d4e5f')] });
  ensureSyntaxTree(state, doc.length, 1000);
  return state.update({}).state;
}

const colourOf = (state: EditorState, name: string) => state.facet(nameColourFacet)!(state)(name);

describe('the colours the charts give the calculations\' names', () => {
  const state = stateOf(DOC);
  const seed = documentSeedOf(state);

  it.each([
    ['the first series takes the first step\'s hue', '$food', { hue: stepHue(seed, 0), chromaOffset: 0 }],
    ['the second series the second step\'s', '$rent', { hue: stepHue(seed, 1), chromaOffset: 0 }],
    ['a name that feeds no series its own hue', '$other', variableColour('$other', seed)],
  ])('%s', (_name, name, colour) => expect(colourOf(state, name)).toEqual(colour));

  it('is given anew when the series change, and kept for typing that leaves them', () => {
    const prose = state.update({ changes: { from: DOC.length, insert: 'Prose.' } }).state;
    expect(prose.facet(nameColourFacet)).toBe(state.facet(nameColourFacet));
    const swapped = state.update({ changes: { from: DOC.indexOf('  "Food"'), to: DOC.indexOf('```\n', 20), insert: '  "Rent" : $rent\n  "Food" : $food\n' } }).state;
    expect(swapped.facet(nameColourFacet)).not.toBe(state.facet(nameColourFacet));
    expect([colourOf(swapped, '$rent').hue, colourOf(swapped, '$food').hue]).toEqual([stepHue(seed, 0), stepHue(seed, 1)]);
  });

  it('is not given by the calculations alone', () => {
    const alone = EditorState.create({ doc: DOC, extensions: [markdownLanguage(), calculations()] });
    expect(alone.facet(nameColourFacet)).toBeNull();
  });
});
