import { describe, expect, it } from 'vitest';
import { calculateDocument } from '../calculations/api';
import { chartColoursForDiagrams, substituteVariables } from './api';
import { applyChartColours } from './applyColours';
import { chartPalette } from './palette';
import { documentSeed } from './hash';

const coloursOf = (box: unknown) => (box as { colours: readonly string[] }).colours;

describe('what the export uses', () => {
  it('lists every calculation line with its source, comment and result', () => {
    const calculations = calculateDocument('# T\n$a = 2 // base\n$ $a *\n$ $a * 3\nprose $b');
    expect(calculations.lines).toEqual([
      { line: 2, source: '$a = 2', comment: 'base', result: { text: '2', isError: false } },
      { line: 3, source: '$ $a *', comment: null, result: null },
      { line: 4, source: '$ $a * 3', comment: null, result: { text: '6', isError: false } },
    ]);
    expect(substituteVariables('pie\n  "A" : $a', calculations.variables)).toEqual({ code: 'pie\n  "A" : 2', used: ['$a'], error: null });
  });

  it('colours a variable the same in two pies, and gives nothing to a diagram that is no chart', () => {
    const diagrams = ['pie\n  "Food" : 1\n  "Rent" : $rent', 'flowchart TD\n  A --> B', 'pie\n  "Rent" : $rent\n  "Other" : 2'];
    const [first, flow, second] = chartColoursForDiagrams(diagrams, 'doc_0123456789ab', 'light');
    expect(flow).toBeNull();
    const palette = chartPalette(documentSeed('doc_0123456789ab'), 'light');
    expect(coloursOf(first)).toEqual([palette[0], palette[1]]);
    expect(coloursOf(second)).toEqual([palette[1], palette[2]]);
    expect(applyChartColours(diagrams[0]!, coloursOf(first))).toContain(`"pie2":"${palette[1]}"`);
  });
});
