import { describe, expect, it } from 'vitest';
import { evaluateModel, type VariablesResult } from './evaluateModel';
import { lineResult } from './format';
import { buildModelFromText } from './model';

function random(seed: number): () => number {
  let state = seed;
  return () => (state = (state * 48271) % 2147483647) / 2147483647;
}

/** A document of definitions that refer back to earlier ones, with prose, expressions and a few errors. */
function generatedDocument(count: number): string[] {
  const next = random(7);
  const lines: string[] = ['# Budget', ''];
  for (let index = 0; index < count; index += 1) {
    const pick = () => `$v${Math.floor(next() * Math.max(1, index))}`;
    const shape = index === 0 ? 0 : Math.floor(next() * 6);
    const expression = [`${index}`, `${pick()} + ${index}`, `${pick()} * ${pick()} / 7`, `round(${pick()}; 2)`, `${pick()} - 10%`, `${pick()} / (${index % 5})`][shape]!;
    lines.push(`$v${index} = ${expression}`);
    if (index % 9 === 0) lines.push(`$ ${pick()} + ${pick()}`, 'Some prose between the lines.');
  }
  return lines;
}

function shown(result: VariablesResult) {
  return {
    entries: [...result.entries].map(([line, outcome]) => [line, lineResult(outcome), outcome.error?.message ?? null]),
    scope: [...result.scope].sort(([a], [b]) => a.localeCompare(b)),
    cycles: [...result.cycleNames].sort(),
  };
}

type Edit = (lines: string[]) => void;

const EDITS: readonly [string, Edit][] = [
  ['a base value changes', (lines) => (lines[2] = '$v0 = 5')],
  ['a definition refers to a later one', (lines) => (lines[5] = '$v3 = $v120 + 1')],
  ['a cycle is made', (lines) => (lines[2] = '$v0 = $v3 * 2')],
  ['the cycle is broken again', (lines) => (lines[2] = '$v0 = 11')],
  ['a definition is deleted', (lines) => lines.splice(10, 1)],
  ['a duplicate is added at the end', (lines) => lines.push('$v1 = 1000')],
  ['the first definition of the duplicated name goes', (lines) => lines.splice(lines.indexOf(lines.find((line) => line.startsWith('$v1 ='))!), 1)],
  ['a line is still being typed', (lines) => (lines[20] = '$v15 = $v2 +')],
  ['a fence hides some definitions', (lines) => lines.splice(30, 0, '```')],
  ['the fence is closed', (lines) => lines.splice(40, 0, '```')],
  ['an expression line is edited', (lines) => (lines[lines.findIndex((line) => line.startsWith('$ '))] = '$ $v0 * 100')],
  ['a name becomes undefined', (lines) => (lines[7] = 'no longer a definition')],
  ['a parse error', (lines) => (lines[9] = '$v6 = 1 +* 2')],
];

describe('incremental evaluation', () => {
  it('gives exactly the full result after each of a series of edits', () => {
    const lines = generatedDocument(160);
    let result = evaluateModel(buildModelFromText(lines.join('\n')));
    expect(result.model.definitions.size).toBeGreaterThanOrEqual(100);
    for (const [name, edit] of EDITS) {
      edit(lines);
      const text = lines.join('\n');
      const incremental = evaluateModel(buildModelFromText(text, result.model), result);
      const full = evaluateModel(buildModelFromText(text));
      expect(shown(incremental), name).toEqual(shown(full));
      result = incremental;
    }
  }, 60_000);

  it('re-uses the outcomes of definitions an edit did not reach', () => {
    const lines = generatedDocument(160);
    const before = evaluateModel(buildModelFromText(lines.join('\n')));
    lines.push('$extra = 1');
    const after = evaluateModel(buildModelFromText(lines.join('\n'), before.model), before);
    expect(after.nameOutcomes.get('$v50')).toBe(before.nameOutcomes.get('$v50'));
  });

  it('evaluates a chain of 20,000 definitions without running out of stack', () => {
    const lines = ['$a0 = 1'];
    for (let index = 1; index < 20_000; index += 1) lines.push(`$a${index} = $a${index - 1} + 1`);
    const result = evaluateModel(buildModelFromText(lines.join('\n')));
    expect(result.scope.get('$a19999')).toBe(20_000);
    lines[0] = '$a0 = $a19999';
    const cyclic = evaluateModel(buildModelFromText(lines.join('\n'), result.model), result);
    expect(cyclic.cycleNames.size).toBe(20_000);
  }, 120_000);

  it('evaluates one line thousands of operators long, and refuses one nested too deeply to parse', () => {
    const result = evaluateModel(buildModelFromText(`$ ${Array(30_000).fill('1').join(' + ')}\n$x = ${'('.repeat(50_000)}1${')'.repeat(50_000)}`));
    expect(lineResult(result.entries.get(1))?.text).toBe('30,000');
    expect(result.entries.get(2)?.error?.kind).toBe('parse');
  }, 60_000);
});
